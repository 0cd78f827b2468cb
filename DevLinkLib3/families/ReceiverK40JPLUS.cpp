/*
 * Anchors the K40JPLUS destructor here; R_K40JPLUS alone sets this class apart.
 */
#include "families/ReceiverK40JPLUS.h"

ReceiverK40JPLUS::~ReceiverK40JPLUS() = default;
