/*
 * Anchors the K500CA destructor here; all behaviour is inherited through SignedModel.
 */
#include "families/ReceiverK500CA.h"

ReceiverK500CA::~ReceiverK500CA() = default;
