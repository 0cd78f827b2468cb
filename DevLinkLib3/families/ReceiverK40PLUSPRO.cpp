/*
 * Anchors the K40PLUSPRO destructor here; the class itself holds no state.
 */
#include "families/ReceiverK40PLUSPRO.h"

ReceiverK40PLUSPRO::~ReceiverK40PLUSPRO() = default;
