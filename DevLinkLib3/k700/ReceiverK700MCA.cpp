/*
 * Gives the class its defaulted destructor, defined here out of line.
 */
#include "k700/ReceiverK700MCA.h"

ReceiverK700MCA::~ReceiverK700MCA() = default;
