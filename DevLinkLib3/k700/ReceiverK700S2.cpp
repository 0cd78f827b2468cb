/*
 * Gives the class its defaulted destructor, defined here out of line.
 */
#include "k700/ReceiverK700S2.h"

ReceiverK700S2::~ReceiverK700S2() = default;
