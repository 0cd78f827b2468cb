/*
 * Anchors the K40FK destructor here; the model's behaviour comes from SignedModel.
 */
#include "families/ReceiverK40FK.h"

ReceiverK40FK::~ReceiverK40FK() = default;
