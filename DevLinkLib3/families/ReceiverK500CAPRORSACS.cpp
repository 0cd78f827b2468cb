/*
 * Anchors the K500CAPRORSACS destructor here; the class itself holds no state.
 */
#include "families/ReceiverK500CAPRORSACS.h"

ReceiverK500CAPRORSACS::~ReceiverK500CAPRORSACS() = default;
