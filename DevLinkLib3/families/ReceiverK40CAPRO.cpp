/*
 * Anchors the K40CAPRO destructor here; both constructors and behaviour are inherited.
 */
#include "families/ReceiverK40CAPRO.h"

ReceiverK40CAPRO::~ReceiverK40CAPRO() = default;
