#include "selfcontained/ReceiverK500VCA.h"

#include "core/CommandAuth.h"
#include "core/ReceiverModel.h"

// Its report gives the packets-out total, and it reads the frequency word signed.
const K500VTraits ReceiverK500VCA::kTraits = {0x82, R_K500VCA, &K500VCAAuthContext, true, true, true};

ReceiverK500VCA::ReceiverK500VCA(std::span<const uint8_t> datagram) : K500VTwin(kTraits, datagram) {}

ReceiverK500VCA::~ReceiverK500VCA() = default;
