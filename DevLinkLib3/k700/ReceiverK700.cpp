/*
 * Defines the K700 destructor out of line; K700Model supplies the behaviour.
 */
#include "k700/ReceiverK700.h"

ReceiverK700::~ReceiverK700() = default;
