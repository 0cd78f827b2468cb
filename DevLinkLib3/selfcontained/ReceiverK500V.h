#pragma once

#include <cstdint>
#include <span>

#include "selfcontained/K500VTwin.h"

// The K500V (model 26, type code 0x80): a K500-generation receiver that carries its own command
// protocol; it signs under K500VAuthContext.
class ReceiverK500V : public K500VTwin {
public:
    static const K500VTraits kTraits;

    // A complete receiver from the datagram that made it known; its identity stays unset unless
    // the datagram is a status report of this model.
    explicit ReceiverK500V(std::span<const uint8_t> datagram);
    ~ReceiverK500V() override;
};
