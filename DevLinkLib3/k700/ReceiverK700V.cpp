/*
 * Gives the class its defaulted destructor, defined here out of line.
 */
#include "k700/ReceiverK700V.h"

ReceiverK700V::~ReceiverK700V() = default;
