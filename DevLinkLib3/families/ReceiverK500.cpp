/*
 * Anchors the K500 destructor here; SignedModel over K500ReceiverBase does the work.
 */
#include "families/ReceiverK500.h"

ReceiverK500::~ReceiverK500() = default;
