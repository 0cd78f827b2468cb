/*
 * Anchors the K500PRO destructor here; SignedModel over K500ReceiverBase does the work.
 */
#include "families/ReceiverK500PRO.h"

ReceiverK500PRO::~ReceiverK500PRO() = default;
