#include <gtest/gtest.h>

#include "core/ReceiverDevice.h"
#include "core/ReceiverDiscovery.h"
#include "tests/support/DiscoveryScene.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;
using testsupport::IdentifyDatagram;
using testsupport::kTestIdentifyCode;
using testsupport::kTestStatusCode;
using testsupport::ProbeResponder;
using testsupport::StatusDatagram;
using testsupport::TestMac;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kStatusPort = 8209;
constexpr uint16_t kDiscoveryPort = 8264;
constexpr int kWaitMs = 60;

DiscoveryOptions ProbeOptions()
{
    DiscoveryOptions options;
    options.localAddress = testsupport::NextLoopbackAddress();
    options.probePause = 5ms;
    return options;
}

TEST(ProbeAddress, AnswersMuteReceiversAndUnknownTypes)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> statusAnswer;     // empty: the status port stays mute
        std::vector<uint8_t> discoveryAnswer;  // empty: the discovery port stays mute
        int mode;
        int tries;
        bool made;
        int statusRequests;
        int discoveryRequests;
        int silentWaits;  // requests that waited the whole time for nothing
    };
    const auto status = StatusDatagram(kTestStatusCode, TestMac(1));
    const auto reply = IdentifyDatagram(kTestIdentifyCode, TestMac(2));
    const Case cases[] = {
        {"status answer", status, reply, 0, 4, true, 1, 0, 0},
        {"mute status port, identify answer", {}, reply, 0, 4, true, 1, 1, 1},
        {"identify only", status, reply, 2, 4, true, 0, 1, 0},
        {"status only, mute", {}, reply, 1, 3, false, 3, 0, 3},
        {"mute receiver", {}, {}, 0, 2, false, 2, 2, 4},
        {"unknown type: handled, no further tries", StatusDatagram(0x81, TestMac(1)), reply, 0, 4, false, 1, 0, 0},
        {"short answer: handled, no further tries", {1, 2, 3}, reply, 0, 4, false, 1, 0, 0},
        {"unknown mode", status, reply, 3, 4, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeResponder responder(kStatusPort, kDiscoveryPort);
        responder.AnswerStatus(c.statusAnswer);
        responder.AnswerDiscovery(c.discoveryAnswer);
        responder.Start();
        ReceiverDiscovery discovery(ProbeOptions(), testsupport::TestRegistry());
        const auto start = Clock::now();
        const std::unique_ptr<ReceiverDevice> receiver =
            discovery.ProbeAddress(responder.Address(), kWaitMs, c.tries, c.mode);
        const auto elapsed = Clock::now() - start;
        responder.Stop();

        EXPECT_EQ(receiver != nullptr, c.made);
        EXPECT_EQ(responder.StatusRequests(), c.statusRequests);
        EXPECT_EQ(responder.DiscoveryRequests(), c.discoveryRequests);
        EXPECT_GE(elapsed, c.silentWaits * std::chrono::milliseconds(kWaitMs));
        EXPECT_LT(elapsed, (c.silentWaits + 2) * std::chrono::milliseconds(kWaitMs) + 200ms);
        if (!receiver) continue;
        EXPECT_TRUE(receiver->RequestsStatus());
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), responder.Address());
        EXPECT_EQ(receiver->GetParam(BROADCAST_STATUS_PORT, false)->IsValid(), false);
    }
}

TEST(ProbeAddress, RefusesAddressesThatAreNotOneHost)
{
    ReceiverDiscovery discovery(ProbeOptions(), testsupport::TestRegistry());
    for (const char* address : {"0.0.0.0", "255.255.255.255", "224.0.0.1", "239.1.2.3", "127.0.0", "127.0.0.1.5",
                                "127.0.0.256", " 127.0.0.1", "127.0.0.1 ", "", "localhost", "0x7f.0.0.1"}) {
        SCOPED_TRACE(address);
        const auto start = Clock::now();
        EXPECT_EQ(discovery.ProbeAddress(address, 1000, 4, 0), nullptr);
        EXPECT_LT(Clock::now() - start, 100ms);
    }
}

}  // namespace
