#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "families/K700NReceiverBase.h"

// The K700N (model 29, type code 0x90): the PID table with whole-stream forwarding, IP remapping
// with the multicast source switch (withdrawn on firmware older than 2.10), the network and RF
// settings, both older firmware downloads and reboot; no CAM, no destinations, raw-forward flags,
// mini PAT, CA programs, fixed keys or output encryption.
class ReceiverK700N : public K700NReceiverBase {
public:
    static constexpr int kTypeCode = 0x90;

    // Attribute words only: no identity and no table values.
    ReceiverK700N();
    // A complete receiver from the status report that discovery found it by: attribute words,
    // identity and tables. A datagram of another type code, or one cut short of the 130-byte
    // layout, fills no identity and leaves the object not Identified(): the factory drops it.
    explicit ReceiverK700N(std::span<const uint8_t> reply);
    ~ReceiverK700N() override;

    void InitParamAttributes() override;                      // 42
    int GetTypeCode() override;                               // 52
    int GetModel() override;                                  // 53
};
