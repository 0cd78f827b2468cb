/*
 * Gives the class its defaulted destructor, defined here out of line.
 */
#include "k700/ReceiverK700VS2CA.h"

ReceiverK700VS2CA::~ReceiverK700VS2CA() = default;
