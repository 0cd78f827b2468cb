/*
 * Gives the K700E destructor its single definition, outside the header.
 */
#include "k700/ReceiverK700E.h"

ReceiverK700E::~ReceiverK700E() = default;
