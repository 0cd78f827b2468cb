/*
 * Holds the K700CA's out-of-line destructor; construction is inherited from K700Model.
 */
#include "k700/ReceiverK700CA.h"

ReceiverK700CA::~ReceiverK700CA() = default;
