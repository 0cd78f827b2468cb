#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "tests/emulator/Personality.h"

namespace emulator {

// What a K40J keeps and reports.
struct K40JState {
    uint8_t firmware = 0x4b;        // byte 33: DSP version and revision
    uint16_t rfFirmware = 0x0102;
    uint32_t mask = 0xffffff00;
    uint32_t gateway = 0;
    uint32_t unicastIp = 0;
    uint16_t unicastPort = 0;
    uint16_t broadcastPort = 6516;
    bool igmp = false;
    uint16_t symbolRate = 27500;
    uint16_t lbandTenths = 12100;   // L-band frequency in tenths of MHz
    uint8_t lnb = 0x01;             // bit 0 power, 1 polarity, 2 band, 3 high voltage, 4 long line
    int16_t lo = 9750;              // LO frequency in MHz, negative when the carrier lies below it
    uint8_t codeRate = 2;           // 3/4
    uint8_t agc = 100;
    bool locked = true;             // signal and data lock
    uint32_t berMantissa = 1234;    // error rate 1234e-7
    uint8_t berExponent = 7;
    uint8_t gainStep = 0;
    std::array<uint16_t, 16> pidWords = [] {
        std::array<uint16_t, 16> words{};
        words.fill(0x1fff);
        return words;
    }();
    bool moveOnNetworkChange = false;  // takes a new address at once (else on its next start)
    int reboots = 0;
    int passwordChanges = 0;
    // The lengths of the next answers to a content read (the login among them); then 56 bytes.
    std::deque<size_t> contentReplyLengths;
};

// A K40J receiver: it listens on the 19 command ports, answers the status request with its
// 180-byte report, answers the 24-byte content read (the login) with the 56-byte content message
// of its PID table, and checks, takes and echoes the 56-byte content write, the 30-byte RF settings
// (byte 5 must be 8), the 48-byte network settings (a new address moves it when it moves at once),
// the 36-byte enciphered password change (its MAC, a good tag under the new password) and the
// reboot that carries the guard word. Any other length on those ports gets silence.
class K40JPersonality : public Personality {
public:
    static constexpr uint16_t kTypeCode = 0x55;
    static constexpr uint16_t kContentPort = 6519;
    static constexpr uint16_t kNetworkPort = 6517;
    static constexpr uint16_t kRfPort = 6531;
    static constexpr uint16_t kPasswordPort = 8208;
    static constexpr uint16_t kRebootPort = 39321;

    explicit K40JPersonality(K40JState state = {}) : state_(std::move(state)) {}

    std::vector<uint16_t> Ports() const override;
    Bytes StatusReport(const EmulatedReceiver& receiver) const override;
    bool Authenticate(EmulatedReceiver& receiver, const Request& request) override;
    std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request) override;

    K40JState& State() { return state_; }

private:
    std::optional<Bytes> HandleContent(const Request& request);
    std::optional<Bytes> HandleNetwork(EmulatedReceiver& receiver, const Request& request);

    K40JState state_;
};

}  // namespace emulator
