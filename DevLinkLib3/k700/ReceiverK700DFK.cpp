/*
 * Defines only the K700DFK destructor, which adds no cleanup of its own.
 */
#include "k700/ReceiverK700DFK.h"

ReceiverK700DFK::~ReceiverK700DFK() = default;
