#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "tests/emulator/SignedFamilyPersonality.h"

namespace emulator {

// What a K500V or K500VCA reports and forwards beyond the settings it shares with the K500 family.
struct K500VState {
    bool marker = true;      // reports the layout marker 0x5555 at bytes 80-81 (the newer demodulator)
    uint8_t camState = 7;    // byte 99: the CAM's state (ready)
    // Where it sends its report unasked, to its broadcast status port (0: nowhere), and how often.
    uint32_t statusTo = 0;
    std::chrono::milliseconds statusEvery{1000};
    // The content it forwards: the whole stream (mode 0 none, 1 with nulls, 2 without) and the 12
    // video programs.
    struct Program {
        uint16_t number = 0;
        uint32_t address = 0;
        uint16_t port = 0;
    };
    uint16_t streamMode = 0;
    uint32_t streamIp = 0;
    uint16_t streamPort = 0;
    std::array<Program, 12> programs{};
};

// A K500V or K500VCA (the type code tells which): the K500 family's settings and messages on the
// 19 command ports, but its own 136-byte status report (the head of the K500 report, with or
// without the marker, and the CAM state) and its own 128-byte content message on port 39315, whose
// read is the login check: it answers a read signed under its MAC and password with the content
// it forwards. It takes the network and RF settings, a password change and a reboot as the K500
// does, and sends its report unasked when told where. Other ports of the list get silence.
class K500VPersonality : public SignedFamilyPersonality {
public:
    static constexpr uint16_t kContentPort = 39315;
    static constexpr size_t kContentLength = 128;
    static constexpr size_t kReportLength = 136;

    explicit K500VPersonality(SignedFamilyState state = {}, K500VState own = {});

    Bytes StatusReport(const EmulatedReceiver& receiver) const override;
    std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request) override;
    void Tick(EmulatedReceiver& receiver, std::chrono::steady_clock::time_point now) override;

    K500VState& Own() { return own_; }

private:
    Bytes Content(const Request& request) const;

    K500VState own_;
    std::chrono::steady_clock::time_point nextReport_{};
};

}  // namespace emulator
