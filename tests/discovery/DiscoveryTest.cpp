#include <gtest/gtest.h>

#include <functional>

#include "core/ReceiverDevice.h"
#include "core/ReceiverDiscovery.h"
#include "tests/support/DiscoveryScene.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;
using testsupport::DiscoveryScene;
using testsupport::IdentifyDatagram;
using testsupport::kTestIdentifyCode;
using testsupport::kTestStatusCode;
using testsupport::StatusDatagram;
using testsupport::TestMac;
using Clock = std::chrono::steady_clock;

std::string MacText(uint32_t serial)
{
    const auto mac = TestMac(serial);
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

std::vector<uint8_t> Reply(uint32_t serial)
{
    return IdentifyDatagram(kTestIdentifyCode, TestMac(serial));
}
std::vector<uint8_t> Status(uint32_t serial)
{
    return StatusDatagram(kTestStatusCode, TestMac(serial));
}

// A receiver the list must hold: the host it answered from, its MAC, and the legacy ports it
// may have been heard on (none: it answered a request and is asked for its status).
struct Found {
    int host;
    uint32_t serial;
    std::vector<uint16_t> ports;
};

struct DiscoveryCase {
    const char* name;
    std::function<std::vector<Found>(DiscoveryScene&, DiscoveryOptions&)> setup;
    std::chrono::milliseconds minElapsed;  // how long discovery must at least take, and at most
    std::chrono::milliseconds maxElapsed;
};

const uint16_t kPortA = LegacyStatusPorts[0];
const uint16_t kPortB = LegacyStatusPorts[1];

TEST(ReceiverDiscovery, FindsReceiversOnLoopback)
{
    const DiscoveryCase cases[] = {
        {"two receivers, listed in the order they answered",
         [](DiscoveryScene& s, DiscoveryOptions&) {
             const int a = s.AddHost(), b = s.AddHost();
             s.Reply(b, Reply(2));
             s.Reply(a, Reply(1), 10ms);
             return std::vector<Found>{{b, 2, {}}, {a, 1, {}}};
         },
         300ms, 2s},
        {"a receiver that answers twice is listed once",
         [](DiscoveryScene& s, DiscoveryOptions&) {
             const int a = s.AddHost();
             s.Reply(a, Reply(1));
             s.Reply(a, Reply(1), 20ms);
             return std::vector<Found>{{a, 1, {}}};
         },
         300ms, 2s},
        {"the same MAC from two addresses is listed twice",
         [](DiscoveryScene& s, DiscoveryOptions&) {
             const int a = s.AddHost(), b = s.AddHost();
             s.Reply(a, Reply(1));
             s.Reply(b, Reply(1), 10ms);
             return std::vector<Found>{{a, 1, {}}, {b, 1, {}}};
         },
         300ms, 2s},
        {"a reply without the maker prefix, then a receiver",
         [](DiscoveryScene& s, DiscoveryOptions&) {
             const int a = s.AddHost(), b = s.AddHost();
             s.Reply(a, IdentifyDatagram(kTestIdentifyCode, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
             s.Reply(b, Reply(2), 20ms);
             return std::vector<Found>{{b, 2, {}}};
         },
         300ms, 2s},
        {"a short datagram, then a receiver",
         [](DiscoveryScene& s, DiscoveryOptions&) {
             const int a = s.AddHost(), b = s.AddHost();
             auto cut = Reply(1);
             cut.resize(24);
             s.Reply(a, cut);
             s.Reply(b, Reply(2), 20ms);
             return std::vector<Found>{{b, 2, {}}};
         },
         300ms, 2s},
        {"a reply of an unknown type, then a receiver",
         [](DiscoveryScene& s, DiscoveryOptions&) {
             const int a = s.AddHost(), b = s.AddHost();
             s.Reply(a, IdentifyDatagram(0x081, TestMac(1)));
             s.Reply(b, Reply(2), 20ms);
             return std::vector<Found>{{b, 2, {}}};
         },
         300ms, 2s},
        {"known receivers only: the phase ends after the known-receiver window",
         [](DiscoveryScene& s, DiscoveryOptions&) {
             const int a = s.AddHost();
             s.Reply(a, Reply(1));
             s.RepeatReplies(30ms);
             return std::vector<Found>{{a, 1, {}}};
         },
         150ms, 1s},
        {"stray datagrams without end: the phase ends after the reply window",
         [](DiscoveryScene& s, DiscoveryOptions&) {
             const int a = s.AddHost();
             s.Reply(a, IdentifyDatagram(0x081, TestMac(1)));
             s.RepeatReplies(30ms);
             return std::vector<Found>{};
         },
         300ms, 1s},
        {"the list bound ends the phase",
         [](DiscoveryScene& s, DiscoveryOptions& o) {
             o.maxReceivers = 2;
             std::vector<Found> found;
             for (uint32_t serial = 1; serial <= 4; ++serial) {
                 const int host = s.AddHost();
                 s.Reply(host, Reply(serial));
                 if (serial <= 2) found.push_back({host, serial, {}});
             }
             return found;
         },
         0ms, 2s},
        {"an older receiver on two legacy ports is listed once",
         [](DiscoveryScene& s, DiscoveryOptions& o) {
             o.legacyPorts = {kPortA, kPortB};
             const int a = s.AddHost();
             s.Broadcast(a, kPortA, Status(7), 20ms);
             s.Broadcast(a, kPortB, Status(7), 20ms);
             return std::vector<Found>{{a, 7, {kPortA, kPortB}}};
         },
         300ms, 3s},
        {"legacy strays are skipped",
         [](DiscoveryScene& s, DiscoveryOptions& o) {
             o.legacyPorts = {kPortA, kPortB};
             const int a = s.AddHost(), b = s.AddHost();
             s.Broadcast(a, kPortA, StatusDatagram(0x81, TestMac(1)), 10ms);
             s.Broadcast(a, kPortA, std::vector<uint8_t>(20, 0x02), 10ms);
             s.Broadcast(b, kPortB, Status(2), 40ms);
             return std::vector<Found>{{b, 2, {kPortB}}};
         },
         300ms, 3s},
        {"newer receivers first, then older ones",
         [](DiscoveryScene& s, DiscoveryOptions& o) {
             o.legacyPorts = {kPortA, kPortB};
             const int a = s.AddHost(), b = s.AddHost();
             s.Broadcast(b, kPortB, Status(2), 20ms);
             s.Reply(a, Reply(1));
             return std::vector<Found>{{a, 1, {}}, {b, 2, {kPortB}}};
         },
         300ms, 3s},
    };
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiscoveryScene scene;
        DiscoveryOptions options = scene.Options();
        const std::vector<Found> expected = c.setup(scene, options);
        scene.Start();
        ReceiverList list;
        ReceiverOwner owner;
        ReceiverDiscovery discovery(options, testsupport::TestRegistry());
        const auto start = Clock::now();
        EXPECT_TRUE(discovery.DiscoverAll(list, owner));
        const auto elapsed = Clock::now() - start;
        scene.Stop();

        EXPECT_TRUE(scene.RequestSeen());
        EXPECT_LT(elapsed, c.maxElapsed);
        EXPECT_GE(elapsed, c.minElapsed);
        ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size()));
        EXPECT_EQ(owner.Count(), list.GetCount());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            ReceiverDevice* receiver = list.GetAt(static_cast<int>(i));
            EXPECT_TRUE(owner.Holds(receiver));
            EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), scene.HostText(expected[i].host));
            EXPECT_EQ(receiver->GetParam(RECEIVER_MAC, false)->Text(), MacText(expected[i].serial));
            const std::string port = receiver->GetParam(BROADCAST_STATUS_PORT, false)->Text();
            EXPECT_EQ(receiver->RequestsStatus(), expected[i].ports.empty());
            if (expected[i].ports.empty()) {
                EXPECT_EQ(port, "");
            } else {
                EXPECT_TRUE(std::any_of(expected[i].ports.begin(), expected[i].ports.end(), [&](uint16_t p) {
                    return port == std::to_string(p);
                })) << port;
            }
        }
    }
}

// Nothing answers: each phase that runs lasts its reply window; a phase whose socket cannot be
// bound is skipped.
TEST(ReceiverDiscovery, SilentNetworkAndUnusableSockets)
{
    DiscoveryScene scene;
    DiscoveryOptions options = scene.Options();
    options.legacyPorts = {kPortA};
    ReceiverList list;
    ReceiverOwner owner;
    auto start = Clock::now();
    EXPECT_TRUE(ReceiverDiscovery(options, testsupport::TestRegistry()).DiscoverAll(list, owner));
    EXPECT_GE(Clock::now() - start, 2 * options.replyWindow);
    EXPECT_EQ(list.GetCount(), 0);

    options.localAddress = 0xC0000201;  // 192.0.2.1, not an address of this host: nothing binds
    start = Clock::now();
    EXPECT_TRUE(ReceiverDiscovery(options, testsupport::TestRegistry()).DiscoverAll(list, owner));
    EXPECT_LT(Clock::now() - start, options.replyWindow);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ReceiverDiscovery, FindFreeStatusPort)
{
    DiscoveryOptions options;
    options.localAddress = testsupport::NextLoopbackAddress();
    options.legacyPorts = {kPortA, kPortB};
    ReceiverDiscovery discovery(options);
    uint16_t port = 0;
    EXPECT_EQ(discovery.FindFreeStatusPort(port), 0);
    EXPECT_EQ(port, kPortA);

    net::UdpSocket first, second;
    ASSERT_TRUE(first.Open() && first.Bind(options.localAddress, kPortA));
    EXPECT_EQ(discovery.FindFreeStatusPort(port), 0);
    EXPECT_EQ(port, kPortB);
    ASSERT_TRUE(second.Open() && second.Bind(options.localAddress, kPortB));
    EXPECT_EQ(discovery.FindFreeStatusPort(port), -1);
}

TEST(ReceiverList, LookupAndOwnership)
{
    auto make = [](uint32_t serial, const std::string& ip) {
        auto receiver = std::make_unique<testsupport::DiscoveredTestReceiver>(Reply(serial), false);
        receiver->SetCurrentParam(RECEIVER_IP, ip);
        return receiver;
    };
    ReceiverOwner owner;
    ReceiverList list;
    ReceiverDevice* a = owner.Adopt(make(1, "10.0.0.1"));
    ReceiverDevice* b = owner.Adopt(make(1, "10.0.0.2"));
    ReceiverDevice* c = owner.Adopt(make(2, "10.0.0.2"));
    for (ReceiverDevice* r : {a, b, c}) list.Append(r);

    struct Case {
        std::string mac, ip;
        ReceiverDevice* found;
    };
    const Case cases[] = {
        {MacText(1), "10.0.0.2", b},       {MacText(1), "", a},       {MacText(2), "", c},       {"", "10.0.0.2", b},
        {MacText(2), "10.0.0.1", nullptr}, {MacText(3), "", nullptr}, {"", "10.0.0.9", nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(list.FindByMacAndIp(k.mac, k.ip), k.found) << k.mac << " " << k.ip;

    EXPECT_EQ(list.IndexOf(c), 2);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    std::unique_ptr<ReceiverDevice> chosen = owner.Take(b);
    EXPECT_EQ(chosen.get(), b);
    EXPECT_FALSE(owner.Holds(b));
    EXPECT_EQ(owner.Take(b), nullptr);
    EXPECT_EQ(owner.Count(), 2);
}

}  // namespace
