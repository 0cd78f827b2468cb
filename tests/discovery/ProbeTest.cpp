/*
 * Probes single addresses on the loopback network, where an emulated receiver answers, stays mute
 * or sends a spoilt answer. ProbedReceiver builds the emulated side and ProbeOptions the probing
 * side, each on a loopback address of its own. The tests then look at the device the probe
 * returns, at the requests the emulator counted per port and at the time taken. That time tells a
 * wait that ran out from an answer that was dealt with at once.
 */
#include <gtest/gtest.h>

#include <typeindex>

#include "core/ReceiverDevice.h"
#include "core/ReceiverDiscovery.h"
#include "families/ReceiverK500CA.h"
#include "tests/emulator/SignedFamilyPersonality.h"
#include "tests/emulator/TestPersonality.h"
#include "tests/support/DiscoveryRig.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;
using emulator::EmulatedReceiver;
using emulator::Faults;
using emulator::kProbeDiscoveryPort;
using emulator::kStatusRequestPort;
using Clock = std::chrono::steady_clock;

// How long one request waits for its answer. The time limits of the case table are multiples of
// it, so they move along when it changes.
constexpr int kWaitMs = 60;

DiscoveryOptions ProbeOptions()
{
    DiscoveryOptions options;
    options.localAddress = testsupport::NextLoopbackAddress();
    options.probePause = 5ms;
    return options;
}

// A receiver on its own address that takes the StatusRequest on 8209 and the DiscoveryRequest
// on 8264.
std::unique_ptr<EmulatedReceiver> ProbedReceiver(uint16_t typeCode,
                                                 std::unique_ptr<emulator::Personality> family = nullptr)
{
    // Callers that pass no personality get the plain test one; either way DiscoveryPersonality
    // takes ownership and wraps it.
    if (!family) family = std::make_unique<emulator::TestPersonality>();
    emulator::ReceiverConfig config;
    config.address = testsupport::NextLoopbackAddress();
    config.mac = testsupport::TestMac(1);
    config.password = "secret";
    config.typeCode = typeCode;
    return std::make_unique<EmulatedReceiver>(config,
                                              std::make_unique<emulator::DiscoveryPersonality>(std::move(family)));
}

TEST(ProbeAddress, AnswersMuteReceiversAndUnknownTypes)
{
    const Faults mute{.silent = true};
    const Faults cut{.lengthDelta = -110};     // 26 bytes: no type code
    const Faults empty{.lengthDelta = -136};   // an empty datagram
    const Faults oversized{.lengthDelta = 1400};  // 1536 bytes, more than any report
    // An unset fault leaves that port answering normally. The two request counts are per port and
    // cover the whole probe, not one try.
    struct Case {
        const char* name;
        uint16_t typeCode;
        std::optional<Faults> statusFaults;
        std::optional<Faults> identifyFaults;
        int mode;
        int tries;
        bool made;
        int statusRequests;
        int discoveryRequests;
        int silentWaits;  // requests that waited the whole time for nothing
    };
    // Mode 0 sends the StatusRequest and, if that step fails, the DiscoveryRequest; mode 1 sends
    // just the first, mode 2 just the second, and mode 3 sends nothing. An answer that is handled
    // ends the probe even when no device comes of it, as with type 0x81. An empty or oversized
    // answer fails its step without using up the wait, so those rows have no silent waits. The
    // mute receiver in mode 0 with 2 tries gets 2 + 2 requests and costs 4 waits.
    const Case cases[] = {
        {"status answer", testsupport::kTestTypeCode, {}, {}, 0, 4, true, 1, 0, 0},
        {"mute status port, identify answer", testsupport::kTestTypeCode, mute, {}, 0, 4, true, 1, 1, 1},
        {"identify only", testsupport::kTestTypeCode, {}, {}, 2, 4, true, 0, 1, 0},
        {"status only, mute", testsupport::kTestTypeCode, mute, {}, 1, 3, false, 3, 0, 3},
        {"mute receiver", testsupport::kTestTypeCode, mute, mute, 0, 2, false, 2, 2, 4},
        {"unknown type: handled, no further tries", 0x81, {}, {}, 0, 4, false, 1, 0, 0},
        {"short answer: handled, no further tries", testsupport::kTestTypeCode, cut, {}, 0, 4, false, 1, 0, 0},
        {"empty status answer fails only its step", testsupport::kTestTypeCode, empty, {}, 0, 4, true, 1, 1, 0},
        {"oversized status answer fails only its step", testsupport::kTestTypeCode, oversized, {}, 0, 4, true, 1, 1, 0},
        {"empty answers to both: every try", testsupport::kTestTypeCode, empty, empty, 0, 3, false, 3, 3, 0},
        {"unknown mode", testsupport::kTestTypeCode, {}, {}, 3, 4, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto device = ProbedReceiver(c.typeCode);
        // Faults are set before Start, so they already hold for the first request.
        if (c.statusFaults) device->SetFaults(kStatusRequestPort, *c.statusFaults);
        if (c.identifyFaults) device->SetFaults(kProbeDiscoveryPort, *c.identifyFaults);
        std::string error;
        ASSERT_TRUE(device->Start(&error)) << error;
        const std::string address = net::FormatIPv4(device->Address());
        ReceiverDiscovery discovery(ProbeOptions(), testsupport::TestRegistry());
        const auto start = Clock::now();
        const std::unique_ptr<ReceiverDevice> receiver = discovery.ProbeAddress(address, kWaitMs, c.tries, c.mode);
        const auto elapsed = Clock::now() - start;
        device->Stop();

        EXPECT_EQ(receiver != nullptr, c.made);
        EXPECT_EQ(device->ReceivedCount(kStatusRequestPort), c.statusRequests);
        EXPECT_EQ(device->ReceivedCount(kProbeDiscoveryPort), c.discoveryRequests);
        // Both limits come from silentWaits. For the mute receiver, 4 waits of 60 ms give at least
        // 240 ms and less than 6 * 60 + 200 = 560 ms; the slack covers pauses between tries and a
        // slow machine.
        EXPECT_GE(elapsed, c.silentWaits * std::chrono::milliseconds(kWaitMs));
        EXPECT_LT(elapsed, (c.silentWaits + 2) * std::chrono::milliseconds(kWaitMs) + 200ms);
        // The rows that expect no device end here, since the checks below dereference it.
        if (!receiver) continue;
        EXPECT_TRUE(receiver->RequestsStatus());
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), address);
        EXPECT_EQ(receiver->GetParam(RECEIVER_MAC, false)->Text(), testsupport::MacText(device->Mac()));
        // A receiver made by a probe has no valid broadcast status port, although its address and
        // MAC are filled in.
        EXPECT_FALSE(receiver->GetParam(BROADCAST_STATUS_PORT, false)->IsValid());
    }
}

// A K500CA answers the probe's StatusRequest with its report: the factory makes its model class,
// one that asks for its status.
TEST(ProbeAddress, FindsAFamilyReceiverByItsStatusReport)
{
    const auto device = ProbedReceiver(0x72, std::make_unique<emulator::SignedFamilyPersonality>(SignedFamily::K500));
    std::string error;
    ASSERT_TRUE(device->Start(&error)) << error;
    const std::string address = net::FormatIPv4(device->Address());
    // No test registry is passed here, unlike in the other tests, so the device comes from the
    // default one.
    const auto receiver = ReceiverDiscovery(ProbeOptions()).ProbeAddress(address, 500, 2, 0);
    device->Stop();
    ASSERT_NE(receiver, nullptr);
    // Compares the dynamic type itself; a dynamic_cast would also accept a class derived from
    // ReceiverK500CA.
    EXPECT_EQ(std::type_index(typeid(*receiver)), std::type_index(typeid(ReceiverK500CA)));
    EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), address);
    EXPECT_EQ(receiver->GetParam(RECEIVER_MAC, false)->Text(), testsupport::MacText(device->Mac()));
    EXPECT_TRUE(receiver->RequestsStatus());
}

TEST(ProbeAddress, RefusesAddressesThatAreNotOneHost)
{
    ReceiverDiscovery discovery(ProbeOptions(), testsupport::TestRegistry());
    // Besides wildcard, broadcast and multicast addresses, the list has forms that looser parsers
    // such as inet_aton accept, for example 127.0.0 and 0x7f.0.0.1.
    for (const char* address : {"0.0.0.0", "255.255.255.255", "224.0.0.1", "239.1.2.3", "127.0.0", "127.0.0.1.5",
                                "127.0.0.256", " 127.0.0.1", "127.0.0.1 ", "", "localhost", "0x7f.0.0.1"}) {
        SCOPED_TRACE(address);
        const auto start = Clock::now();
        EXPECT_EQ(discovery.ProbeAddress(address, 1000, 4, 0), nullptr);
        // One unanswered request would wait 1000 ms, so finishing within 100 ms shows that the
        // address was refused before any waiting.
        EXPECT_LT(Clock::now() - start, 100ms);
    }
}

}  // namespace
