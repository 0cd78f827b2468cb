/*
 * Turns a personality name and its key=value options into a configured personality.
 * MakePersonality finds the name in kPersonalities and calls that row's maker, which reads numbers
 * through NumberOption, fills a state or options struct and constructs the personality from it.
 * Some makers then wrap the result in a second personality that adds a firmware loader or status
 * broadcasts. A bad option ends in a null pointer with the reason in error. Success leaves error
 * untouched, so a caller has to test the pointer and not the text.
 */
#include "tests/emulator/PersonalityRegistry.h"

#include <array>
#include <charconv>
#include <tuple>

#include "platform/net/UdpSocket.h"
#include "tests/emulator/BootloaderPersonality.h"
#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/K40JPersonality.h"
#include "tests/emulator/K500VPersonality.h"
#include "tests/emulator/K700NPersonality.h"
#include "tests/emulator/K700Personality.h"
#include "tests/emulator/SignedFamilyPersonality.h"
#include "tests/emulator/TestPersonality.h"

namespace emulator {
namespace {

// Both options are read before either is tested, so with two bad values error holds the message of
// the one read last. The other makers do the same within each group of options. The type code is
// unused here, but the parameter is needed for the function to fit PersonalityMaker.
std::unique_ptr<Personality> MakeTestPersonality(const PersonalityOptions& options, uint16_t, std::string& error)
{
    const auto length = NumberOption(options, "report-length", 136, 33, 1500, error);
    const auto macOffset = NumberOption(options, "mac-offset", 34, 0, 1494, error);
    if (!length || !macOffset) return nullptr;
    TestPersonalityOptions chosen;
    chosen.reportLength = static_cast<size_t>(*length);
    chosen.macOffset = static_cast<size_t>(*macOffset);
    return std::make_unique<TestPersonality>(chosen);
}

// With the option loader=1 the receiver enters its loader when it reboots (or takes a
// NetworkDownloadStart), and a firmware download can be tried against it; announce-ms is how
// often the loader announces itself.
std::unique_ptr<Personality> WithLoaderOption(std::unique_ptr<Personality> application,
                                              const PersonalityOptions& options, std::string& error)
{
    // Both values are checked even when no loader is wanted: announce-ms=5 is refused with
    // loader=0 too, because it is below 10.
    const auto loader = NumberOption(options, "loader", 0, 0, 1, error);
    const auto announceMs = NumberOption(options, "announce-ms", 1000, 10, 60000, error);
    // The application was passed by value, so a refusal here also destroys it and the caller has
    // nothing to release.
    if (!loader || !announceMs || !application) return nullptr;
    if (*loader == 0) return application;
    BootloaderOptions chosen;
    chosen.announceEvery = std::chrono::milliseconds(*announceMs);
    // The application moves into the loader, and the caller holds only the wrapper. Only the
    // announcement interval is set; the loader's command port keeps its default, unlike in
    // MakeK700.
    return std::make_unique<BootloaderPersonality>(std::move(application), chosen);
}

// The settings of a K500-generation receiver from its options.
std::optional<SignedFamilyState> SignedFamilyOptions(const PersonalityOptions& options, std::string& error)
{
    const auto firmware = NumberOption(options, "firmware", 0x48, 0, 255, error);
    const auto statusPort = NumberOption(options, "status-port", 6516, 0, 65535, error);
    const auto lock = NumberOption(options, "lock", 1, 0, 1, error);
    const auto level = NumberOption(options, "level", -50, -100, 100, error);
    if (!firmware || !statusPort || !lock || !level) return std::nullopt;
    SignedFamilyState state;
    state.locked = *lock != 0;
    // The ranges given to NumberOption make these narrowing casts lossless: level stays within
    // -100 to 100, firmware ends at 255 and the port at 65535. Widening a range means checking the
    // field's type as well.
    state.level = static_cast<int16_t>(*level);
    state.firmware = static_cast<uint8_t>(*firmware);
    state.broadcastPort = static_cast<uint16_t>(*statusPort);
    // TakeNetworkSettings tests this flag before it calls MoveTo. Without it a new address would
    // be echoed but the receiver would stay where it is.
    state.moveOnNetworkChange = true;
    return state;
}

// A bad receiver setting returns before the loader options are read, so its message is not
// overwritten by a later one. The family argument is the only thing in which the K500 and K40-plus
// makers differ.
std::unique_ptr<Personality> MakeSignedFamily(SignedFamily family, const PersonalityOptions& options,
                                              std::string& error)
{
    const std::optional<SignedFamilyState> state = SignedFamilyOptions(options, error);
    if (!state) return nullptr;
    return WithLoaderOption(std::make_unique<SignedFamilyPersonality>(family, *state), options, error);
}

std::unique_ptr<Personality> MakeK500(const PersonalityOptions& options, uint16_t, std::string& error)
{
    return MakeSignedFamily(SignedFamily::K500, options, error);
}

std::unique_ptr<Personality> MakeK40Plus(const PersonalityOptions& options, uint16_t, std::string& error)
{
    return MakeSignedFamily(SignedFamily::K40Plus, options, error);
}

// Reads the shared signed-family settings first and its own after them, and tests them together.
// It does not pass through WithLoaderOption, so loader and announce-ms have no effect on this
// personality.
std::unique_ptr<Personality> MakeK500V(const PersonalityOptions& options, uint16_t, std::string& error)
{
    const std::optional<SignedFamilyState> state = SignedFamilyOptions(options, error);
    const auto marker = NumberOption(options, "marker", 1, 0, 1, error);
    const auto cam = NumberOption(options, "cam", 7, 0, 255, error);
    if (!state || !marker || !cam) return nullptr;
    K500VState own;
    own.marker = *marker != 0;
    own.camState = static_cast<uint8_t>(*cam);
    // A stream of three services, for its program list and guide.
    for (const auto& [id, name, scrambled] : {std::tuple{101, "News", false}, std::tuple{102, "Films", true},
                                             std::tuple{103, "Radio", false}}) {
        K500VState::Service service;
        service.id = static_cast<uint16_t>(id);
        service.provider = "Sat";
        service.name = name;
        service.scrambled = scrambled;
        // The PIDs are derived from the service id and spaced 100 apart, so they never collide:
        // service 101 gets PMT 1001, video 1101 and audio 1201, and service 103 gets 1003, 1103
        // and 1203.
        service.pmtPid = static_cast<uint16_t>(id + 900);
        service.videoPid = static_cast<uint16_t>(id + 1000);
        // The clock reference travels in the video stream, so it needs no PID of its own.
        service.pcrPid = service.videoPid;
        service.audio = {{static_cast<uint16_t>(id + 1100), "eng", 1}};
        own.services.push_back(service);
    }
    // Without the option statusTo keeps the default of K500VState. A given address has to be
    // loopback, which keeps the unasked reports on this machine.
    if (const auto to = options.find("status-to"); to != options.end()) {
        const std::optional<uint32_t> address = net::ParseIPv4(to->second);
        if (!address || !net::IsLoopback(*address)) {
            error = "status-to must be a loopback address 127.X.Y.Z";
            return nullptr;
        }
        own.statusTo = *address;
    }
    SignedFamilyState settings = *state;
    settings.moveOnNetworkChange = true;
    return std::make_unique<K500VPersonality>(settings, own);
}

// Only the firmware and status port are read here. The loader options are read by WithLoaderOption
// once the state is complete, so a bad firmware value is reported before they are looked at.
std::unique_ptr<Personality> MakeK700N(const PersonalityOptions& options, uint16_t, std::string& error)
{
    const auto firmware = NumberOption(options, "firmware", 0x2a, 0, 255, error);
    const auto statusPort = NumberOption(options, "status-port", 6516, 0, 65535, error);
    if (!firmware || !statusPort) return nullptr;
    K700NState state;
    state.firmware = static_cast<uint8_t>(*firmware);
    state.broadcastPort = static_cast<uint16_t>(*statusPort);
    state.moveOnNetworkChange = true;
    return WithLoaderOption(std::make_unique<K700NPersonality>(state), options, error);
}

// The one maker that uses the type code. It reads the loader option itself because the loader has
// to be given the command port, which WithLoaderOption does not pass on. The option announce-ms is
// not read here, so the announcement interval keeps its default.
std::unique_ptr<Personality> MakeK700(const PersonalityOptions& options, uint16_t typeCode, std::string& error)
{
    // Zero is refused because binding a UDP socket to port 0 lets the system choose a port, and
    // nobody could then address the receiver on the configured one.
    const auto port = NumberOption(options, "command-port", K700State::kDefaultCommandPort, 1, 65535, error);
    const auto lock = NumberOption(options, "lock", 2, 0, 65535, error);
    const auto level = NumberOption(options, "level", -40, -100, 100, error);
    const auto camState = NumberOption(options, "cam-state", 0, 0, 255, error);
    const auto loader = NumberOption(options, "loader", 0, 0, 1, error);
    const auto programs = NumberOption(options, "programs", 0, 0, 16, error);
    if (!port || !lock || !level || !camState || !loader || !programs) return nullptr;
    K700State state;
    AddVideoPrograms(state, *programs);
    state.commandPort = static_cast<uint16_t>(*port);
    // A whole 16-bit word, unlike the 0 or 1 that the lock option means to the other families
    // here, so it is stored as given and not turned into a bool.
    state.lockWord = static_cast<uint16_t>(*lock);
    state.level = static_cast<int16_t>(*level);
    state.camState = static_cast<uint8_t>(*camState);
    // The IP remap rules in the form of the model the type code names.
    state.extendedRemap = TakesExtendedRemap(typeCode);
    if (*loader == 0) return MakeDiscoverableK700(state);
    // The reboot opcode enters the loader, which takes the download on the command port.
    BootloaderOptions loaderOptions;
    // With command-port=6000 both the application and the loader get 6000. Without this line the
    // loader would keep its default port whatever the option said.
    loaderOptions.commandPort = state.commandPort;
    return std::make_unique<BootloaderPersonality>(MakeDiscoverableK700(state), loaderOptions);
}

// Takes agc where the signed-family maker takes level, and returns the personality bare, with no
// loader around it.
std::unique_ptr<Personality> MakeK40J(const PersonalityOptions& options, uint16_t, std::string& error)
{
    const auto firmware = NumberOption(options, "firmware", 0x4b, 0, 255, error);
    const auto statusPort = NumberOption(options, "status-port", 6516, 0, 65535, error);
    const auto lock = NumberOption(options, "lock", 1, 0, 1, error);
    const auto agc = NumberOption(options, "agc", 100, 0, 255, error);
    if (!firmware || !statusPort || !lock || !agc) return nullptr;
    K40JState state;
    state.firmware = static_cast<uint8_t>(*firmware);
    state.broadcastPort = static_cast<uint16_t>(*statusPort);
    state.locked = *lock != 0;
    state.agc = static_cast<uint8_t>(*agc);
    state.moveOnNetworkChange = true;
    return std::make_unique<K40JPersonality>(state);
}

// An older receiver: no command ports, no discovery answer; it broadcasts a status report with the
// type code at byte 32 and the MAC at bytes 48-53.
std::unique_ptr<Personality> MakeLegacy(const PersonalityOptions& options, uint16_t, std::string& error)
{
    // The shortest report allowed is 54 bytes because the six MAC bytes from offset 48 end at byte
    // 53. A change of macOffset below has to move this limit too.
    const auto length = NumberOption(options, "report-length", 64, 54, 1500, error);
    const auto port = NumberOption(options, "broadcast-port", 6516, 1, 65535, error);
    const auto every = NumberOption(options, "every-ms", 1000, 20, 60000, error);
    if (!length || !port || !every) return nullptr;
    DiscoveryPersonalityOptions broadcast;
    broadcast.answersDiscovery = false;
    broadcast.legacyPorts = {static_cast<uint16_t>(*port)};
    broadcast.legacyEvery = std::chrono::milliseconds(*every);
    const auto address = options.find("broadcast-address");
    // The default address takes the same path as a given one, through the parser and the loopback
    // test. That test keeps the periodic broadcasts off the real network.
    const std::optional<uint32_t> parsed = net::ParseIPv4(address == options.end() ? "127.0.0.1" : address->second);
    if (!parsed || !net::IsLoopback(*parsed)) {
        error = "broadcast-address must be a loopback address 127.X.Y.Z";
        return nullptr;
    }
    broadcast.legacyAddress = *parsed;
    // The inner personality supplies the report, while the outer one holds the port, address and
    // interval for sending it. The empty port list replaces the test personality's own, which
    // would otherwise make this receiver listen for commands.
    TestPersonalityOptions report;
    report.ports = {};
    report.reportLength = static_cast<size_t>(*length);
    report.macOffset = 48;
    return std::make_unique<DiscoveryPersonality>(std::make_unique<TestPersonality>(report), broadcast);
}

// Names must be unique, since the lookup stops at the first match. The help texts repeat defaults
// that are set in the makers, so a changed default has to be changed in both places: the level of
// -50, for example, stands in SignedFamilyOptions and in the k500 and k500v rows. The table comes
// after the makers because it takes their addresses.
constexpr std::array kPersonalities = {
    PersonalityEntry{"test", "status report and echo; options report-length (136), mac-offset (34)",
                     &MakeTestPersonality},
    PersonalityEntry{"k500", "K500 family, 424-byte reports (type codes 0x70-0x7a), packet counters growing with "
                             "each report; options firmware (0x48), status-port (6516), lock (1), level in dBm (-50), "
                             "loader (0; 1: a reboot enters the firmware loader), announce-ms (1000)",
                     &MakeK500},
    PersonalityEntry{"k40plus", "K40-plus family, 426-byte reports (type codes 0x66-0x6c); options firmware "
                                "(0x48, 0x5X for the K40J plus), status-port (6516), lock (1), loader (0), "
                                "announce-ms (1000)",
                     &MakeK40Plus},
    PersonalityEntry{"k500v", "K500V and K500VCA, 136-byte reports (type codes 0x80, 0x82), packet counters growing "
                              "with each report; options firmware (0x48), status-port (6516), lock (1), level in dBm "
                              "(-50), marker (1: the 0x5555 layout), cam state (7), status-to (a loopback address to "
                              "send the report to unasked, every second, on the status port; none); its stream "
                              "holds the services 101-103 for its program list and guide",
                     &MakeK500V},
    PersonalityEntry{"k700n", "K700N, 130-byte reports (type code 0x90); options firmware (0x2a: 2.10), "
                              "status-port (6516), loader (0; 1: a download start enters the firmware loader), "
                              "announce-ms (1000)",
                     &MakeK700N},
    PersonalityEntry{"k700", "K700 family (type codes 0x001-0xa00, see --type-code), found by discovery and "
                             "asked on its command port, 94-byte reports, its IP remap rules in the form of the "
                             "model (the long one, with ports and gateways, for the K700M and K700MCA); "
                             "options command-port (5000), "
                             "lock word (2: data lock), level in dBm (-40), cam-state (0), loader (0; 1: a reboot "
                             "enters the firmware loader, which takes the download on the command port), "
                             "programs (0; up to 16 video programs 101, 102, ... in its content, with details)",
                     &MakeK700},
    PersonalityEntry{"k40j", "K40J, 180-byte reports (type code 0x55); options firmware (0x4b), status-port (6516), "
                             "lock (1), agc (100)",
                     &MakeK40J},
    PersonalityEntry{"legacy", "an older receiver that only broadcasts its status (type codes 0x32-0x34, 0x43, "
                               "0x44; MAC at bytes 48-53); options report-length (64), broadcast-address "
                               "(127.0.0.1), broadcast-port (6516), every-ms (1000)",
                     &MakeLegacy},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run and the caller owns
// nothing.
std::span<const PersonalityEntry> KnownPersonalities() { return kPersonalities; }

// The match is exact, including case. A null result can mean an unknown name or an option the
// maker refused, and only error tells them apart. Keys that the chosen maker does not look up are
// passed over without a message.
std::unique_ptr<Personality> MakePersonality(std::string_view name, const PersonalityOptions& options,
                                             uint16_t typeCode, std::string& error)
{
    for (const PersonalityEntry& entry : kPersonalities)
        if (name == entry.name) return entry.make(options, typeCode, error);
    // The name is copied into a string first because a string literal and a string_view cannot be
    // joined with +.
    error = "unknown personality: " + std::string(name);
    return nullptr;
}

// Gives 72 for "0x48" and -50 for "-50". Text such as "12a", "+5", " 5" or a bare "0x" gives
// nothing, as does a number too large for long.
std::optional<long> ParseNumber(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    // from_chars does not recognise a 0x prefix, which is why it is cut off above. It also skips
    // no leading spaces and ignores the locale.
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The comparison with the end of the text catches trailing characters: for "12a" the parse
    // succeeds with 12 but stops at the "a". Overflow shows up in fault.
    if (text.empty() || fault != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<long> NumberOption(const PersonalityOptions& options, std::string_view key, long fallback, long low,
                                 long high, std::string& error)
{
    const auto it = options.find(key);
    // The fallback is returned without a range check, so each caller has to pass one that lies
    // within its own limits.
    if (it == options.end()) return fallback;
    const auto value = ParseNumber(it->second);
    // Both limits are allowed values: with a high of 1500, 1500 passes and 1501 is refused. The
    // null test has to come first, as the comparisons read the value.
    if (!value || *value < low || *value > high) {
        error = std::string(key) + " must be a number from " + std::to_string(low) + " to " + std::to_string(high);
        return std::nullopt;
    }
    return value;
}

}  // namespace emulator
