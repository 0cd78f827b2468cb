/*
 * Gives the class its defaulted destructor, defined here out of line.
 */
#include "k700/ReceiverK700R.h"

ReceiverK700R::~ReceiverK700R() = default;
