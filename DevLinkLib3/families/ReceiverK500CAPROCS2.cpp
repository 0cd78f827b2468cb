/*
 * Anchors the K500CAPROCS2 destructor here; R_K500CAPROCS2 alone sets this class apart.
 */
#include "families/ReceiverK500CAPROCS2.h"

ReceiverK500CAPROCS2::~ReceiverK500CAPROCS2() = default;
