/*
 * Anchors the K40PLUS destructor here; R_K40PLUS alone sets this class apart.
 */
#include "families/ReceiverK40PLUS.h"

ReceiverK40PLUS::~ReceiverK40PLUS() = default;
