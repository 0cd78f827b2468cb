/*
 * Anchors the K700D class with its one out-of-line member, the destructor.
 */
#include "k700/ReceiverK700D.h"

ReceiverK700D::~ReceiverK700D() = default;
