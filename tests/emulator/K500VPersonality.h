#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

    // The services of the stream it is tuned to: what its program list tells of the programs it
    // forwards, and its guide, servicesPerPage services a page.
    struct Audio {
        uint16_t pid = 0;
        std::string language;  // three characters
        uint8_t type = 0;
    };
    struct Service {
        uint16_t id = 0;
        std::string provider;
        std::string name;
        bool scrambled = false;
        uint16_t caSystemId = 0;
        uint16_t pmtPid = 0;
        uint16_t pmtVersion = 0;
        uint16_t streamType = 0;
        uint16_t videoPid = 0;
        uint16_t pcrPid = 0;
        std::vector<Audio> audio;  // 16 at most
    };
    std::vector<Service> services;
    size_t servicesPerPage = 8;
    // Guide pages answered as they stand instead of pages made from the services: the request for
    // page p gets guidePages[p]; one past the last gets silence, or with repeatLastGuidePage the
    // last page again.
    std::vector<Bytes> guidePages;
    bool repeatLastGuidePage = false;

    int factoryResets = 0;  // guarded reset messages that carried the guard words
};

// A K500V or K500VCA (the type code tells which): the K500 family's settings and messages on the
// 19 command ports, but its own 136-byte status report (the head of the K500 report, with or
// without the marker, and the CAM state) and its own messages: the 128-byte content message on
// port 39315, whose write it keeps and echoes and whose read (also the login check) it answers with
// the content it forwards; the program list on 39314 (1344 bytes: a 112-byte record for each of its
// 12 programs, filled from the service of the program's number); the guide pages on 39318, made
// from its services (or given as they stand); the guarded reset on 39317, counted when it carries
// the reset guard words. It takes the network and RF settings (moving to a new address when it
// moves at once), a password change and a reboot as the K500 does, and sends its report unasked
// when told where. Other ports of the list get silence.
class K500VPersonality : public SignedFamilyPersonality {
public:
    static constexpr uint16_t kContentPort = 39315;
    static constexpr uint16_t kProgramListPort = 39314;
    static constexpr uint16_t kGuidePort = 39318;
    static constexpr uint16_t kResetPort = 39317;
    static constexpr size_t kContentLength = 128;
    static constexpr size_t kReportLength = 136;
    static constexpr size_t kProgramListLength = 1344;

    explicit K500VPersonality(SignedFamilyState state = {}, K500VState own = {});

    Bytes StatusReport(const EmulatedReceiver& receiver) const override;
    std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request) override;
    void Tick(EmulatedReceiver& receiver, std::chrono::steady_clock::time_point now) override;

    K500VState& Own() { return own_; }

private:
    Bytes Content(const Request& request) const;
    void TakeContent(std::span<const uint8_t> message);
    Bytes ProgramList() const;
    std::optional<Bytes> GuidePage(uint16_t page) const;
    const K500VState::Service* ServiceOf(uint16_t id) const;

    K500VState own_;
    std::chrono::steady_clock::time_point nextReport_{};
};

}  // namespace emulator
