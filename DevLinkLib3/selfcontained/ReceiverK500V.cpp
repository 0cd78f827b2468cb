#include "selfcontained/ReceiverK500V.h"

#include "core/CommandAuth.h"
#include "core/ReceiverModel.h"

// Its report does not give the packets-out total, and it reads the frequency word unsigned.
const K500VTraits ReceiverK500V::kTraits = {0x80, R_K500V, &K500VAuthContext, false, false, false};

ReceiverK500V::ReceiverK500V(std::span<const uint8_t> datagram) : K500VTwin(kTraits, datagram) {}

ReceiverK500V::~ReceiverK500V() = default;
