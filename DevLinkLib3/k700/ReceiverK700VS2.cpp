/*
 * Gives the class its defaulted destructor, defined here out of line.
 */
#include "k700/ReceiverK700VS2.h"

ReceiverK700VS2::~ReceiverK700VS2() = default;
