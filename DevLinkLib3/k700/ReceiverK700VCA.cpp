/*
 * Gives the class its defaulted destructor, defined here out of line.
 */
#include "k700/ReceiverK700VCA.h"

ReceiverK700VCA::~ReceiverK700VCA() = default;
