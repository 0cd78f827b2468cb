/*
 * Anchors the K500FKPRO destructor here; the class adds no other member.
 */
#include "families/ReceiverK500FKPRO.h"

ReceiverK500FKPRO::~ReceiverK500FKPRO() = default;
