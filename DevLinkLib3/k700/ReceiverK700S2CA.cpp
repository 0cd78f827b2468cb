/*
 * Gives the class its defaulted destructor, defined here out of line.
 */
#include "k700/ReceiverK700S2CA.h"

ReceiverK700S2CA::~ReceiverK700S2CA() = default;
