#pragma once

#include <array>
#include <cstdint>

#include "tests/emulator/Personality.h"
#include "tests/emulator/SignedCommandHandling.h"
#include "tests/emulator/SignedFamilyTables.h"

namespace emulator {

// The settings and tables a K700N keeps and reports.
struct K700NState {
    uint8_t firmware = 0x2a;  // byte 33: DSP firmware 2.10
    uint32_t mask = 0xffffff00;
    uint32_t gateway = 0;
    uint32_t unicastIp = 0;
    uint16_t unicastPort = 0;
    uint16_t broadcastPort = 6516;
    bool igmp = false;
    uint16_t symbolRate = 27500;
    uint16_t lbandTenths = 12345;  // L-band frequency in tenths of MHz
    uint8_t lnb = 0x01;            // LNB control bits (status byte 38)
    uint8_t tuning = 0x06;         // tuning bits (status byte 39): automatic signal type search
    int16_t lo = 9750;             // LO frequency in MHz, negative when the carrier lies below it
    uint32_t goldCode = 0;         // 18 bits
    uint16_t inputStream = 0;
    uint16_t inputStreamMask = 0;
    uint16_t targetModcod = 0;
    uint16_t lockWord = 1;         // locked
    int16_t level = -40;           // dBm
    // The content message: stream mode, stream destination, 16 PIDs.
    uint16_t streamMode = 1;
    uint32_t streamIp = 0;
    uint16_t streamPort = 0;
    std::array<uint16_t, 16> pids = {8191, 8191, 8191, 8191, 8191, 8191, 8191, 8191,
                                     8191, 8191, 8191, 8191, 8191, 8191, 8191, 8191};
    bool moveOnNetworkChange = false;  // takes a new address at once (else on its next start)
    int reboots = 0;
    int passwordChanges = 0;
};

// A K700N receiver: it listens on the 19 command ports, answers the status request with its
// 130-byte report, takes the 64-byte content message (login and PID table read with type 1, PID
// table write with type 2), keeps its other configuration tables as the K500 does (the IP remap
// rules among them), takes the RF and network settings (a network change may move it), counts
// reboots that carry the guard word, takes a password change enciphered under the password-change
// key and echoes every other signed command.
class K700NPersonality : public Personality {
public:
    static constexpr uint16_t kContentPort = 6519;
    static constexpr uint16_t kNetworkPort = 6517;
    static constexpr uint16_t kRfPort = 6531;
    static constexpr uint16_t kPasswordPort = 8208;
    static constexpr uint16_t kRebootPort = 39321;
    static constexpr uint16_t kTypeCode = 0x90;

    explicit K700NPersonality(K700NState state = {}) : state_(state) {}

    std::vector<uint16_t> Ports() const override;
    Bytes StatusReport(const EmulatedReceiver& receiver) const override;
    bool Authenticate(EmulatedReceiver& receiver, const Request& request) override;
    std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request) override;

    K700NState& State() { return state_; }
    SignedFamilyTables& Tables() { return tables_; }

private:
    Bytes Content(const Request& request);

    K700NState state_;
    SignedFamilyTables tables_;
};

}  // namespace emulator
