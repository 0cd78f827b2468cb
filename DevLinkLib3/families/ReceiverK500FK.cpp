/*
 * Anchors the K500FK destructor here; the model's behaviour comes from SignedModel.
 */
#include "families/ReceiverK500FK.h"

ReceiverK500FK::~ReceiverK500FK() = default;
