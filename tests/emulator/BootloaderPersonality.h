#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/UdpSocket.h"
#include "tests/emulator/Personality.h"

namespace emulator {

// The ports of a receiver's loader.
inline constexpr uint16_t kLoaderStartPort = 6493;         // NetworkDownloadStart (the application takes it)
inline constexpr uint16_t kLoaderQueryPort = 6490;         // query and claim
inline constexpr uint16_t kLoaderAnnouncementPort = 6483;  // announcements go out from here
inline constexpr uint16_t kLoaderChunkPort = 6486;         // chunks of the older protocols
inline constexpr uint16_t kLoaderEndPort = 6488;           // the older protocols' end
inline constexpr uint16_t kConsoleLoaderPort = 6482;       // where announcements go by default

// How a misleading copy of a reply arrives before the real one.
enum class StrayReply {
    None,
    WrongPort,     // from the receiver's address, another port
    WrongAddress,  // from the reply's port on strayAddress
};

struct BootloaderOptions {
    // What the loader reports.
    std::string bootloaderVersion = "BL 1.07";
    std::string applicationVersion = "APP 2.10";  // empty: none installed
    std::string codeDownloadVersion = "CD 1.2";
    bool camController = false;
    std::string camFirmware;            // empty: not installed
    std::string camPartId;              // empty: unknown part
    std::string camBootloaderVersion;   // empty: unknown
    std::string camBootloaderMinor;
    uint16_t downloadStatus = 0;

    // The command port of NetworkDownload2 (0: none).
    uint16_t commandPort = 0;
    // Starts in the loader instead of the application (always so without an application).
    bool startInLoader = false;

    // Announcements while in the loader: where to, how often and how many per start of the loader
    // (-1: without end).
    uint32_t announceAddress = 0x7f000001;
    uint16_t announcePort = kConsoleLoaderPort;
    std::chrono::milliseconds announceEvery{1000};
    int announcements = -1;

    // The code that answers a chunk or packet, by sequence number; 8000 for any other.
    std::map<int, uint16_t> codes;

    // Misleading datagrams that the console must pass over. Each carries a failure (code 8002,
    // or no application installed), so taking one shows.
    StrayReply stray = StrayReply::None;  // before every reply
    uint32_t strayAddress = 0;            // another loopback address (WrongAddress, foreignMacFirst)
    bool mismatchedEchoFirst = false;     // on the command port: first a reply with another first word
    bool foreignMacFirst = false;         // before each announcement: one of foreignMac from strayAddress
    std::array<uint8_t, 6> foreignMac = {0x02, 0x51, 0x73, 0xFF, 0xFF, 0x01};
};

// What the loader has seen.
struct BootloaderLog {
    int entries = 0;       // starts of the loader
    int ends = 0;          // end messages taken (each returns to the application)
    int announced = 0;     // announcements sent
    std::vector<std::array<uint8_t, 6>> claims;
    std::vector<uint16_t> sequences;  // of every chunk or packet taken, in order
    std::vector<uint16_t> lengthWords;
    uint16_t session = 0;
    Bytes image;           // the file rebuilt from the last transfer
};

// A receiver's loader, entered when the application it wraps reboots (a RebootMessage, or its own
// reboot (Personality::Reboots), that the application answered) or takes a NetworkDownloadStart for its address; an end message returns to
// the application (a loader without one starts again). In the loader it announces itself from port 6483 and answers the query on 6490
// (when the tag is the protocol settings'), takes claims, rebuilds the file from the chunks on 6486
// (length from the datagram) or from the packets on the command port (length from the length
// word, each packet's CRC checked: 8003 otherwise), answers each with the scripted code (8002 for a
// session or sequence out of step), and answers the information request (2) and the ends (6488,
// 3). Meanwhile the application is silent. Without an application it is only a loader.
class BootloaderPersonality : public Personality {
public:
    explicit BootloaderPersonality(std::unique_ptr<Personality> application, BootloaderOptions options = {});

    std::vector<uint16_t> Ports() const override;
    Bytes StatusReport(const EmulatedReceiver& receiver) const override;
    bool NeedsTag(const Request& request) const override;
    bool Authenticate(EmulatedReceiver& receiver, const Request& request) override;
    std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request) override;
    void Tick(EmulatedReceiver& receiver, std::chrono::steady_clock::time_point now) override;

    bool InLoader() const { return inLoader_; }
    void EnterLoader();
    BootloaderOptions& Options() { return options_; }
    const BootloaderLog& Log() const { return log_; }
    Personality* Application() { return application_.get(); }

    // The loader's announcement carrying the MAC, as it goes out.
    Bytes Announcement(const EmulatedReceiver& receiver, const std::array<uint8_t, 6>& mac) const;

private:
    bool IsLoaderPort(uint16_t port) const;
    std::optional<Bytes> HandleLoader(EmulatedReceiver& receiver, const Request& request);
    std::optional<Bytes> Start(EmulatedReceiver& receiver, const Request& request);
    std::optional<Bytes> Chunk(const Request& request);
    std::optional<Bytes> Command(EmulatedReceiver& receiver, const Request& request);
    Bytes Transferred(uint16_t session, uint16_t sequence, std::span<const uint8_t> data);
    Bytes InfoReply() const;
    // Sends the misleading copies the options ask for, then hands back the reply.
    Bytes Answer(EmulatedReceiver& receiver, const Request& request, Bytes reply, const Bytes& failure);
    bool SendStray(uint16_t port, const Bytes& bytes, uint32_t address, uint16_t toPort);
    void Leave();

    std::unique_ptr<Personality> application_;
    BootloaderOptions options_;
    BootloaderLog log_;
    bool inLoader_ = false;
    std::optional<uint16_t> nextSequence_;
    std::chrono::steady_clock::time_point nextAnnouncement_{};
    int announcedThisEntry_ = 0;
    std::map<uint16_t, net::UdpSocket> straySockets_;  // by port, on strayAddress
};

}  // namespace emulator
