/*
 * Anchors the K40CA destructor here; all behaviour is inherited through SignedModel.
 */
#include "families/ReceiverK40CA.h"

ReceiverK40CA::~ReceiverK40CA() = default;
