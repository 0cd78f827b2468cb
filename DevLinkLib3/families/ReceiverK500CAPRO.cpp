/*
 * Anchors the K500CAPRO destructor here; the class adds no other member.
 */
#include "families/ReceiverK500CAPRO.h"

ReceiverK500CAPRO::~ReceiverK500CAPRO() = default;
