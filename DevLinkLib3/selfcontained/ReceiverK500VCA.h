#pragma once

#include <cstdint>
#include <span>

#include "selfcontained/K500VTwin.h"

// The K500VCA (model 27, type code 0x82): the K500V with a conditional-access module, whose state
// it reports (CAM_STATUS), and the packets-out total; it signs under K500VCAAuthContext.
class ReceiverK500VCA : public K500VTwin {
public:
    static const K500VTraits kTraits;

    // A complete receiver from the datagram that made it known; its identity stays unset unless
    // the datagram is a status report of this model.
    explicit ReceiverK500VCA(std::span<const uint8_t> datagram);
    ~ReceiverK500VCA() override;
};
