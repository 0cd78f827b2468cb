/*
 * Anchors the K500J destructor here; all behaviour is inherited through SignedModel.
 */
#include "families/ReceiverK500J.h"

ReceiverK500J::~ReceiverK500J() = default;
