#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DiscoveryMessages.h"
#include "tests/emulator/Personality.h"

namespace emulator {

// A program of the stream a K700 receiver is tuned to, as its details answer (0x8005) gives it.
struct K700Program {
    struct Audio {
        uint16_t pid = 0;
        std::string language;  // up to three characters
        uint8_t type = 0;
    };
    uint16_t number = 0;
    uint16_t scrambled = 0;
    uint16_t caSystem = 0;
    uint16_t pmtPid = 0;
    uint16_t pmtVersion = 0;
    uint16_t streamType = 0;
    uint16_t videoPid = 0;
    uint16_t pcrPid = 0;
    std::vector<Audio> audio;  // up to 32
    uint16_t teletextPid = 0;
    std::string teletextLanguage;
    size_t replyLength = 217;  // shorter answers cut the fields off
};

// A service of the stream's service description table, for the program guide (0x8008).
struct K700Service {
    uint16_t id = 0;
    std::string provider;
    std::string name;
    uint8_t type = 1;
    bool scrambled = false;
    bool described = true;  // false: the service has no service descriptor
};

// The answer to a program guide request carrying one service description section: its number,
// the last section's and the services' entries. sectionSize overrides the section's own length.
Bytes K700GuideReply(uint16_t section, uint16_t last, const std::vector<K700Service>& services,
                     std::optional<uint16_t> sectionSize = std::nullopt);

// What a K700 receiver keeps and reports in its status.
struct K700State {
    static constexpr uint16_t kDefaultCommandPort = 5000;

    uint16_t commandPort = kDefaultCommandPort;
    // The IdentifyReply's versions, subnet mask and gateway (its command port is commandPort; type
    // code, MAC and address are the receiver's own).
    IdentifyReply identity = [] {
        IdentifyReply reply;
        reply.dspVersion = 3;
        reply.dspRevision = 1;
        reply.dspMinorRevision = 4;
        reply.protocolVersion = 1;
        reply.protocolRevision = 2;
        reply.camVersion = 2;
        reply.camRevision = 7;
        reply.fpgaVersion = 5;
        reply.fpgaRevision = 9;
        reply.ip[1] = 0xffffff00;
        return reply;
    }();
    // The status report.
    uint16_t lockWord = 2;          // carrier and data locked
    int16_t frequencyOffset = -40;  // kHz
    uint16_t lockedSymbolRate = 27500;
    uint16_t signalType = 1;        // DVB-S2
    uint16_t codeRateIndex = 2;     // 3/4
    uint16_t modcod = 13;
    uint16_t modulation = 1;        // 8PSK
    bool pilots = true;
    bool shortFrames = false;
    bool inverted = false;
    int16_t level = -40;            // dBm
    int16_t carrierToNoise = 95;    // tenths of a dB
    uint32_t viterbiRate = 0;       // bit error rate x 10^9
    uint32_t ldpcRate = 10000000;   // x 4; 10000000: not available
    uint8_t camState = 0;
    bool mmiWaiting = false;
    uint8_t camKind = 0;
    bool lnbFault = false;
    // Reports answered so far; the packet totals grow with each (traffic).
    uint32_t reports = 0;
    // The conditional-access module: its names (CamOpcode 7), the MMI objects it has waiting, each
    // read (CamOpcode 5) answering with the first and dropping it (none left: no data), and the
    // APDUs handed to it (CamOpcode 6), in the order received.
    std::string camManufacturer = "Test CAM Maker";
    std::string camProduct = "Slot Module 2";
    std::deque<Bytes> mmiObjects;
    std::vector<Bytes> camApdus;
    // The RF and LNB settings as the RF write carries them (its bytes 2-19), which the RF read
    // answers with.
    std::array<uint8_t, 18> rfSettings{};
    // The network flags word: bit 2 IGMP, bit 1 DHCP. The address is the receiver's own, the mask
    // and gateway those of the IdentifyReply, the port commandPort.
    uint16_t networkFlags = 0;
    // Commands taken: reboots, factory resets, password changes (each adopted).
    int reboots = 0;
    int factoryResets = 0;
    int passwordChanges = 0;
    // The content as the write carries it (its bytes 2-489: forwarding mode, stream destination,
    // 16 rows), which the read answers with.
    std::array<uint8_t, 488> content{};
    // The IP remap switch and rules as the write carries them (its bytes 2 on), in the short form
    // (258 bytes) or, for a model with gateways and ports, the extended one (418); a write of the
    // other form is not answered.
    bool extendedRemap = false;
    std::vector<uint8_t> ipRemap = std::vector<uint8_t>(418, 0);
    // The 64 fixed-key rows, deciphered; the read answers with them in plain. A receiver starts
    // with every row free: the null PID (0x1FFF), no key.
    std::array<uint8_t, 640> fixedKeys = [] {
        std::array<uint8_t, 640> rows{};
        for (size_t row = 0; row < rows.size(); row += 10) {
            rows[row] = 0x1F;
            rows[row + 1] = 0xFF;
        }
        return rows;
    }();
    // The programs of the stream, whose details the receiver answers with, and what was asked
    // (program type and number).
    std::vector<K700Program> programs;
    std::vector<std::pair<uint16_t, uint16_t>> programQueries;
    // The services of the stream, servicesPerSection to a guide section; the sections asked for.
    std::vector<K700Service> services;
    size_t servicesPerSection = 4;
    std::vector<uint16_t> guideRequests;
    // Guide answers that go ahead of the services' sections, one per request; and, when set, the
    // section every other request is answered with whatever was asked.
    std::deque<Bytes> guideReplies;
    std::optional<uint16_t> guideSectionInstead;
    // The opcodes of the signed messages taken, in order (status requests and CamFrames aside), and
    // the opcodes the receiver takes but does not answer.
    std::vector<uint16_t> opcodes;
    std::vector<uint16_t> unansweredOpcodes;
};

// Video programs 101, 102, ... (up to 16) in the first rows of the content, each with its details:
// a receiver tuned to a stream of that many programs.
void AddVideoPrograms(K700State& state, int count);

// A K700 receiver on its command port: it answers the identify opcode (an unsigned
// DiscoveryRequest) with its IdentifyReply and K700Opcode::GetStatus, signed under its MAC and
// password, with its 94-byte report; a CamFrame that reads the module's names or its MMI object
// with a 1028-byte CamReply. It keeps its RF settings (write 0x8000, read 0x800D) and its network
// settings (write 0x8001, read 0x800E): new settings move it, once it has echoed them, to their
// address and command port. It keeps its content (0x8006, 0x8007), its IP remap rules (0x8009,
// 0x800A) and its fixed keys (0x8015, 0x8016, deciphered as they come), answers the details of its
// programs (0x8005) and serves its services as guide sections (0x8008). A password change (0x8003) is deciphered and its tag checked under
// the new password before the receiver takes it. Reboot (0x800B) and factory reset (0x8004) are
// counted. Every other signed message (a CamFrame with an APDU, whose APDU it records, among
// them) gets its echo, and a message with a bad tag or of the wrong length silence.
class K700Personality : public Personality {
public:
    static constexpr uint16_t kStatusOpcode = 0x8002;
    static constexpr size_t kReportSize = 94;
    static constexpr size_t kCamFrameSize = 1050;
    static constexpr size_t kCamReplySize = 1028;

    explicit K700Personality(K700State state = {}) : state_(state) {}

    std::vector<uint16_t> Ports() const override;
    Bytes StatusReport(const EmulatedReceiver& receiver) const override;
    bool NeedsTag(const Request& request) const override;
    bool Authenticate(EmulatedReceiver& receiver, const Request& request) override;
    std::optional<Bytes> Handle(EmulatedReceiver& receiver, const Request& request) override;
    bool Reboots(const Request& request) const override;

    K700State& State() { return state_; }
    // The IdentifyReply the receiver answers with (on its command port and to discovery), as its
    // network settings are now.
    IdentifyReply Identity() const;
    std::optional<IdentifyReply> CurrentIdentity() const override { return Identity(); }

private:
    std::optional<Bytes> Cam(const Request& request);
    std::optional<Bytes> Opcode(EmulatedReceiver& receiver, const Request& request);
    std::optional<Bytes> TakeNetworkSettings(EmulatedReceiver& receiver, const Request& request);
    std::optional<Bytes> Tables(const Request& request);
    std::optional<Bytes> ProgramDetails(const Request& request);
    std::optional<Bytes> GuideSection(const Request& request);

    K700State state_;
};

// A K700 receiver that discovery finds: the K700Personality inside a DiscoveryPersonality that
// answers with the same IdentifyReply, the network settings it holds at the time included.
std::unique_ptr<Personality> MakeDiscoverableK700(const K700State& state = {});

// Whether the K700 model of the type code keeps its IP remap rules in the long form (ports,
// gateway and per-rule source remap: the K700M and K700MCA); false for any other code.
bool TakesExtendedRemap(uint16_t typeCode);

}  // namespace emulator
