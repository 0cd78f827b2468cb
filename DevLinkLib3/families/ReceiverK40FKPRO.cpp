/*
 * Anchors the K40FKPRO destructor here; the class adds no other member.
 */
#include "families/ReceiverK40FKPRO.h"

ReceiverK40FKPRO::~ReceiverK40FKPRO() = default;
