/*
 * Anchors the K500CAPROCS destructor here; constructors and behaviour are both inherited.
 */
#include "families/ReceiverK500CAPROCS.h"

ReceiverK500CAPROCS::~ReceiverK500CAPROCS() = default;
