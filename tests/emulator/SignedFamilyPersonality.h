#pragma once

#include <cstdint>
#include <optional>

#include "families/K500K40PlusModelTable.h"
#include "tests/emulator/Personality.h"
#include "tests/emulator/SignedCommandHandling.h"
#include "tests/emulator/SignedFamilyTables.h"

namespace emulator {

// The settings a K500 or K40-plus receiver keeps and reports.
struct SignedFamilyState {
    uint8_t firmware = 0x48;  // byte 33: main firmware version and revision
    uint32_t mask = 0xffffff00;
    uint32_t gateway = 0;
    uint32_t unicastIp = 0;
    uint16_t unicastPort = 0;
    uint16_t broadcastPort = 6516;
    bool igmp = false;
    uint16_t symbolRate = 27500;
    uint16_t lbandTenths = 12345;  // L-band frequency in tenths of MHz
    uint8_t lnb = 0x01;            // the settings byte of the family's layout
    int16_t lo = 9750;             // LO frequency in MHz, negative when the carrier lies below it
    bool moveOnNetworkChange = false;  // takes a new address at once (else on its next start)
    int reboots = 0;
    int passwordChanges = 0;
    // The signal: lock, level in dBm (K500 reports) and carrier to noise in hundredths of a dB.
    bool locked = true;
    int16_t level = -50;
    int16_t carrierToNoise = 875;
    // Status requests answered so far; the K500's packet counters grow with each (traffic).
    uint32_t reports = 0;
};

// A receiver of the K500 family (424-byte reports) or the K40-plus family (426-byte reports): it
// listens on the family's 19 command ports, answers the status request from its state (a K500
// also counts traffic: its packet counters grow with every report), checks the
// login, takes the RF and network settings into its state (a network change may move it to the
// new address), keeps its configuration tables (writes are stored and echoed, reads answered from
// them; the login is the read of the PID table), takes a password change that deciphers under the
// password-change key of the protocol settings and carries its own MAC and a good tag under the new
// password, counts reboots that carry the guard word and echoes every other signed command.
class SignedFamilyPersonality : public Personality {
public:
    static constexpr uint16_t kLoginPort = 6519;
    static constexpr uint16_t kNetworkPort = 6517;
    static constexpr uint16_t kRfPort = 6531;
    static constexpr uint16_t kPasswordPort = 8208;
    static constexpr uint16_t kRebootPort = 39321;

    explicit SignedFamilyPersonality(SignedFamily family, SignedFamilyState state = {})
        : family_(family), state_(state)
    {
    }

    std::vector<uint16_t> Ports() const override;
    Bytes StatusReport(const EmulatedReceiver& receiver) const override;
    bool Authenticate(EmulatedReceiver& receiver, const Request& request) override;
    std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request) override;

    SignedFamilyState& State() { return state_; }
    const SignedFamilyState& State() const { return state_; }
    SignedFamilyTables& Tables() { return tables_; }
    // The command channel a port of the family serves (the first, where two share a port); -1 for none.
    int ChannelOf(uint16_t port) const;

private:
    SignedFamily family_;
    SignedFamilyState state_;
    SignedFamilyTables tables_;
};

}  // namespace emulator
