/*
 * Defines the K700J destructor; its constructors come from K700Model.
 */
#include "k700/ReceiverK700J.h"

ReceiverK700J::~ReceiverK700J() = default;
