/*
 * Anchors the K40IPREMAP destructor here; SignedModel over K40PlusReceiverBase does the work.
 */
#include "families/ReceiverK40IPREMAP.h"

ReceiverK40IPREMAP::~ReceiverK40IPREMAP() = default;
