/*
 * Defines the K700M destructor out of line, with the default behaviour.
 */
#include "k700/ReceiverK700M.h"

ReceiverK700M::~ReceiverK700M() = default;
