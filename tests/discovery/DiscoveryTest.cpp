/*
 * Runs receiver discovery against emulated receivers on a rig and checks which devices are listed,
 * in what order, by which path and how long the search took. Each table case adds receivers to a
 * fresh rig, may change the options and returns what it expects; Discover then starts the rig,
 * runs DiscoverAll, stops the rig and compares. Expected entries point at receivers obtained from
 * the rig, so the rig has to outlive the comparison. The last tests bind sockets to check the
 * choice of a free port, and check the list and its owner with no network traffic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <typeindex>

#include "core/ReceiverDevice.h"
#include "core/ReceiverDiscovery.h"
#include "families/ReceiverK40JPLUS.h"
#include "families/ReceiverK500.h"
#include "tests/emulator/SignedFamilyPersonality.h"
#include "tests/emulator/TestPersonality.h"
#include "tests/support/DiscoveryRig.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;
using emulator::DiscoveryPersonalityOptions;
using emulator::EmulatedReceiver;
using testsupport::DiscoveryRig;
using testsupport::kTestTypeCode;
using testsupport::MacText;
using testsupport::TestMac;
using Clock = std::chrono::steady_clock;

// The first two entries of the port table: 6516 and 8309, as the lookups at the end of
// FactoryTest.cpp pin them.
const uint16_t kPortA = LegacyStatusPorts[0];
const uint16_t kPortB = LegacyStatusPorts[1];

// An older receiver: it answers no DiscoveryRequest and broadcasts its status to the ports.
DiscoveryPersonalityOptions Legacy(std::vector<uint16_t> ports)
{
    DiscoveryPersonalityOptions options;
    options.answersDiscovery = false;
    options.legacyPorts = std::move(ports);
    // Repeating every 20 ms lets discovery hear a broadcast even if it starts to listen on a port
    // late, and it also gives the tests plenty of duplicates.
    options.legacyEvery = 20ms;
    return options;
}

// Answers the request and then keeps repeating its reply every 30 ms, so a case can show that a
// phase ends although datagrams never stop coming.
DiscoveryPersonalityOptions Chatty()
{
    DiscoveryPersonalityOptions options;
    options.repeatReplyEvery = 30ms;
    return options;
}

// A receiver the list must hold, and the legacy ports it may have been heard on (none: it
// answered the request and will be asked for its status).
struct Found {
    // Borrowed from the rig of the running case and read again after discovery, for its MAC and
    // address.
    const EmulatedReceiver* receiver;
    std::vector<uint16_t> ports;
};

struct DiscoveryCase {
    const char* name;
    // Runs before the rig is started and before the discovery object is built, so it can still add
    // receivers and change the options. The returned entries must be in the order the list will
    // hold them.
    std::function<std::vector<Found>(DiscoveryRig&, DiscoveryOptions&)> setup;
    std::chrono::milliseconds minElapsed;  // how long discovery takes at least, and at most
    std::chrono::milliseconds maxElapsed;
};

// Runs discovery against the rig; the receivers found, after checking each against expected.
void Discover(DiscoveryRig& rig, const DiscoveryOptions& options, const ReceiverFactoryRegistry& registry,
              const std::vector<Found>& expected, ReceiverList& list, ReceiverOwner& owner,
              Clock::duration* elapsed = nullptr)
{
    std::string error;
    // A fatal assertion leaves only this function. The caller goes on to its timing checks with
    // elapsed still zero, so a rig that fails to start also fails a nonzero lower bound.
    ASSERT_TRUE(rig.Start(&error)) << error;
    ReceiverDiscovery discovery(options, registry);
    const auto start = Clock::now();
    EXPECT_TRUE(discovery.DiscoverAll(list, owner));
    if (elapsed) *elapsed = Clock::now() - start;
    rig.Stop();
    // One request per run, also when legacy ports are listened on as well: older receivers are
    // only heard, so that part adds no broadcast.
    EXPECT_EQ(rig.Hub().Broadcasts(), 1);

    // Fatal, because the loop reads the list at the expected positions and GetAt gives null past
    // the end.
    ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(owner.Count(), list.GetCount());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ReceiverDevice* receiver = list.GetAt(static_cast<int>(i));
        EXPECT_TRUE(owner.Holds(receiver));
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), rig.AddressOf(*expected[i].receiver));
        EXPECT_EQ(receiver->GetParam(RECEIVER_MAC, false)->Text(), MacText(expected[i].receiver->Mac()));
        const std::string port = receiver->GetParam(BROADCAST_STATUS_PORT, false)->Text();
        // The two paths exclude each other: a receiver that answered the request has its status
        // asked for and holds no port, and one heard by broadcast holds a port and is not asked.
        EXPECT_EQ(receiver->RequestsStatus(), expected[i].ports.empty());
        if (expected[i].ports.empty()) {
            EXPECT_EQ(port, "");
        } else {
            // A receiver that broadcasts on both ports may be heard first on either, so one match
            // among the expected ports is enough.
            EXPECT_TRUE(std::ranges::any_of(expected[i].ports, [&](uint16_t p) { return port == std::to_string(p); }))
                << port;
        }
    }
}

// The lower time bound shows that the search went on listening after its first result, the upper
// one that it came to an end. Rig, list and owner are new for each case, so no receiver carries
// over to the next.
TEST(ReceiverDiscovery, FindsEmulatedReceivers)
{
    const DiscoveryCase cases[] = {
        {"two receivers, listed in the order they answered",
         [](DiscoveryRig& rig, DiscoveryOptions&) {
             // Added first but answering 20 ms later, so a list kept in the order of adding would
             // fail here.
             EmulatedReceiver& late = rig.Add(kTestTypeCode, TestMac(1));
             late.SetFaults({.delay = 20ms});
             EmulatedReceiver& early = rig.Add(kTestTypeCode, TestMac(2));
             return std::vector<Found>{{&early, {}}, {&late, {}}};
         },
         300ms, 2s},
        {"a receiver that answers twice is listed once",
         [](DiscoveryRig& rig, DiscoveryOptions&) {
             EmulatedReceiver& twice = rig.Add(kTestTypeCode, TestMac(1));
             twice.SetFaults({.duplicate = true});
             return std::vector<Found>{{&twice, {}}};
         },
         300ms, 2s},
        {"the same MAC from two addresses is listed twice",
         [](DiscoveryRig& rig, DiscoveryOptions&) {
             // Both share a MAC but have different addresses in the rig. A MAC alone therefore
             // does not make a duplicate; the address has to match too.
             EmulatedReceiver& a = rig.Add(kTestTypeCode, TestMac(1));
             EmulatedReceiver& b = rig.Add(kTestTypeCode, TestMac(1));
             return std::vector<Found>{{&a, {}}, {&b, {}}};
         },
         300ms, 2s},
        {"a reply without the maker prefix, then a receiver",
         [](DiscoveryRig& rig, DiscoveryOptions&) {
             // Only the start of this MAC is wrong. The real receiver answers 20 ms later, so the
             // stray is read first and must be skipped without ending the phase.
             rig.Add(kTestTypeCode, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
             EmulatedReceiver& real = rig.Add(kTestTypeCode, TestMac(2));
             real.SetFaults({.delay = 20ms});
             return std::vector<Found>{{&real, {}}};
         },
         300ms, 2s},
        {"a reply cut short after its MAC, then a receiver",
         [](DiscoveryRig& rig, DiscoveryOptions&) {
             // The MAC can still be read from this reply, but the datagram is four bytes short,
             // and a readable MAC is not enough to be listed.
             rig.Add(kTestTypeCode, TestMac(1)).SetFaults({.lengthDelta = -4});
             EmulatedReceiver& real = rig.Add(kTestTypeCode, TestMac(2));
             real.SetFaults({.delay = 20ms});
             return std::vector<Found>{{&real, {}}};
         },
         300ms, 2s},
        {"a reply of an unknown type, then a receiver",
         [](DiscoveryRig& rig, DiscoveryOptions&) {
             // The MAC is good here and the type code is what fails: no registered class takes
             // 0x081.
             rig.Add(0x081, TestMac(1));
             EmulatedReceiver& real = rig.Add(kTestTypeCode, TestMac(2));
             real.SetFaults({.delay = 20ms});
             return std::vector<Found>{{&real, {}}};
         },
         300ms, 2s},
        {"known receivers only: the phase ends after the known-receiver window",
         [](DiscoveryRig& rig, DiscoveryOptions&) {
             // After the first reply only repeats from a listed receiver arrive, and the shorter
             // window applies. That is why the lower bound is 150 ms here and 300 ms where the
             // full reply window has to pass.
             EmulatedReceiver& chatty = rig.Add(kTestTypeCode, TestMac(1), Chatty());
             return std::vector<Found>{{&chatty, {}}};
         },
         150ms, 1s},
        {"stray replies without end: the phase ends after the reply window",
         [](DiscoveryRig& rig, DiscoveryOptions&) {
             // A stray comes every 30 ms. If each one restarted the reply window the phase would
             // never end, which the 1 s limit would show.
             rig.Add(0x081, TestMac(1), Chatty());
             return std::vector<Found>{};
         },
         300ms, 1s},
        {"the list bound ends the phase",
         [](DiscoveryRig& rig, DiscoveryOptions& options) {
             // Four receivers answer, but the search stops at two, so only the first two added are
             // expected. No window has to run out, hence the lower time bound of zero.
             options.maxReceivers = 2;
             std::vector<Found> found;
             for (uint32_t serial = 1; serial <= 4; ++serial) {
                 EmulatedReceiver& receiver = rig.Add(kTestTypeCode, TestMac(serial));
                 if (serial <= 2) found.push_back({&receiver, {}});
             }
             return found;
         },
         0ms, 2s},
        {"an older receiver on two legacy ports is listed once",
         [](DiscoveryRig& rig, DiscoveryOptions& options) {
             options.legacyPorts = {kPortA, kPortB};
             // The same MAC and address arrive on both ports, so the copy from the second port has
             // to be matched with the entry made from the first.
             EmulatedReceiver& old = rig.Add(kTestTypeCode, TestMac(7), Legacy({kPortA, kPortB}));
             return std::vector<Found>{{&old, {kPortA, kPortB}}};
         },
         300ms, 3s},
        {"legacy strays are skipped",
         [](DiscoveryRig& rig, DiscoveryOptions& options) {
             options.legacyPorts = {kPortA, kPortB};
             // Both strays use the first port: one has an unknown code, the other a report of 38
             // bytes, which ends before byte 39, the last byte of a MAC at 34. The real receiver
             // is on the second port, so strays on one port must not keep the other from being
             // heard.
             rig.Add(0x081, TestMac(1), Legacy({kPortA}));
             rig.Add(kTestTypeCode, TestMac(2), Legacy({kPortA}),
                     std::make_unique<emulator::TestPersonality>(
                         emulator::TestPersonalityOptions{.ports = {}, .reportLength = 38}));
             EmulatedReceiver& real = rig.Add(kTestTypeCode, TestMac(3), Legacy({kPortB}));
             return std::vector<Found>{{&real, {kPortB}}};
         },
         300ms, 3s},
        {"newer receivers first, then older ones",
         [](DiscoveryRig& rig, DiscoveryOptions& options) {
             options.legacyPorts = {kPortA, kPortB};
             // Added first yet expected second: receivers that answer the request are listed
             // before those heard by broadcast.
             EmulatedReceiver& old = rig.Add(kTestTypeCode, TestMac(2), Legacy({kPortB}));
             EmulatedReceiver& newer = rig.Add(kTestTypeCode, TestMac(1));
             return std::vector<Found>{{&newer, {}}, {&old, {kPortB}}};
         },
         300ms, 3s},
    };
    for (const DiscoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiscoveryRig rig;
        DiscoveryOptions options = rig.Options();
        // The setup changes options through its reference, so it has to run before Discover builds
        // the discovery object from them.
        const std::vector<Found> expected = c.setup(rig, options);
        ReceiverList list;
        ReceiverOwner owner;
        Clock::duration elapsed{};
        Discover(rig, options, testsupport::TestRegistry(), expected, list, owner, &elapsed);
        EXPECT_GE(elapsed, c.minElapsed);
        EXPECT_LT(elapsed, c.maxElapsed);
    }
}

// The K500 and K40-plus families broadcast their status reports: the factory makes their model
// classes, the K40J plus told apart by byte 33 of its report. They broadcast unasked, so either
// may be heard first.
TEST(ReceiverDiscovery, FindsFamilyReceiversByTheirStatusBroadcasts)
{
    DiscoveryRig rig;
    DiscoveryOptions options = rig.Options();
    options.legacyPorts = {kPortA, kPortB};
    const EmulatedReceiver& k500 = rig.Add(0x70, TestMac(1), Legacy({kPortA}),
                                           std::make_unique<emulator::SignedFamilyPersonality>(SignedFamily::K500));
    // Code 0x69 is shared by two classes. The value 0x5a selects ReceiverK40JPLUS; FactoryTest.cpp
    // gets ReceiverK40PLUS from the same code with 0x4a.
    const EmulatedReceiver& k40j = rig.Add(0x69, TestMac(2), Legacy({kPortB}),
                                           std::make_unique<emulator::SignedFamilyPersonality>(
                                               SignedFamily::K40Plus, emulator::SignedFamilyState{.firmware = 0x5a}));
    std::string error;
    ASSERT_TRUE(rig.Start(&error)) << error;
    ReceiverList list;
    ReceiverOwner owner;
    ReceiverDiscovery(options).DiscoverAll(list, owner);
    rig.Stop();

    EXPECT_EQ(list.GetCount(), 2);
    struct Expect {
        const EmulatedReceiver& device;
        std::type_index model;
        uint16_t port;
    };
    for (const Expect& e :
         {Expect{k500, typeid(ReceiverK500), kPortA}, Expect{k40j, typeid(ReceiverK40JPLUS), kPortB}}) {
        // Looked up by MAC and address instead of position, since the order of the two is not
        // fixed.
        ReceiverDevice* receiver = list.FindByMacAndIp(MacText(e.device.Mac()), rig.AddressOf(e.device));
        ASSERT_NE(receiver, nullptr);
        // Compares the exact dynamic class, so an object of a base or derived model would fail.
        EXPECT_EQ(std::type_index(typeid(*receiver)), e.model);
        EXPECT_EQ(receiver->GetParam(BROADCAST_STATUS_PORT, false)->Text(), std::to_string(e.port));
        EXPECT_FALSE(receiver->RequestsStatus());
    }
}

// A datagram that identifies no receiver of the library's classes (a K500 report cut short of its
// layout, an IdentifyReply of a family that reads its identity from its report) lists nothing,
// however often it comes; the same report at full length lists its receiver once.
TEST(ReceiverDiscovery, DatagramsThatIdentifyNothingListNothing)
{
    struct Case {
        const char* name;
        size_t reportLength;
        bool answersRequest;
        int listed;
    };
    const Case cases[] = {
        {"K500 report cut short, again and again", 100, false, 0},
        {"K500 identify reply, again and again", 424, true, 0},
        {"K500 report at full length, again and again", 424, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscoveryRig rig;
        DiscoveryOptions options = rig.Options();
        options.legacyPorts = {kPortA};
        // Chatty sends identify replies again and again, Legacy sends status reports to the port,
        // so one table covers both kinds of datagram.
        DiscoveryPersonalityOptions sends = c.answersRequest ? Chatty() : Legacy({kPortA});
        rig.Add(0x70, TestMac(7), sends,
                std::make_unique<emulator::TestPersonality>(
                    emulator::TestPersonalityOptions{.ports = {}, .reportLength = c.reportLength}));
        std::string error;
        ASSERT_TRUE(rig.Start(&error)) << error;
        ReceiverList list;
        ReceiverOwner owner;
        ReceiverDiscovery(options).DiscoverAll(list, owner);
        rig.Stop();
        ASSERT_EQ(list.GetCount(), c.listed);
        // Checks the owner as well as the list: a rejected or repeated datagram must not leave an
        // object behind that is owned but not listed.
        EXPECT_EQ(owner.Count(), c.listed);
        if (c.listed) {
            EXPECT_EQ(list.GetAt(0)->GetParam(RECEIVER_MAC, false)->Text(), MacText(TestMac(7)));
        }
    }
}

// Nothing answers: each phase that runs lasts its reply window; a phase whose socket cannot be
// bound is skipped.
TEST(ReceiverDiscovery, SilentNetworkAndUnusableSockets)
{
    DiscoveryRig rig;
    DiscoveryOptions options = rig.Options();
    options.legacyPorts = {kPortA};
    ReceiverList list;
    ReceiverOwner owner;
    Clock::duration elapsed{};
    Discover(rig, options, testsupport::TestRegistry(), {}, list, owner, &elapsed);
    // Two phases run, the request and the one legacy port, and with nobody answering each waits
    // out its whole window.
    EXPECT_GE(elapsed, 2 * options.replyWindow);

    options.localAddress = 0xC0000201;  // 192.0.2.1, not an address of this host: nothing binds
    const auto start = Clock::now();
    EXPECT_TRUE(ReceiverDiscovery(options, testsupport::TestRegistry()).DiscoverAll(list, owner));
    // Less than a single window shows that no phase waited, and the call still returns true with
    // nothing found.
    EXPECT_LT(Clock::now() - start, options.replyWindow);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ReceiverDiscovery, FindFreeStatusPort)
{
    DiscoveryOptions options;
    // An address of its own, so the ports start out free whatever other tests have bound on
    // theirs.
    options.localAddress = testsupport::NextLoopbackAddress();
    options.legacyPorts = {kPortA, kPortB};
    ReceiverDiscovery discovery(options);
    uint16_t port = 0;
    EXPECT_EQ(discovery.FindFreeStatusPort(port), 0);
    EXPECT_EQ(port, kPortA);

    // Both sockets must stay open to the end of the test, because the ports count as taken only
    // while they are bound. The result moves from the first port to the second and then to -1.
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
        auto receiver = std::make_unique<testsupport::DiscoveredTestReceiver>(
            testsupport::IdentifyDatagram(kTestTypeCode, TestMac(serial)));
        receiver->SetCurrentParam(RECEIVER_IP, ip);
        return receiver;
    };
    ReceiverOwner owner;
    ReceiverList list;
    // The owner takes the object and hands back a plain pointer, which is all the list stores. The
    // three overlap on purpose: a and b share a MAC, b and c share an address.
    ReceiverDevice* a = owner.Adopt(make(1, "10.0.0.1"));
    ReceiverDevice* b = owner.Adopt(make(1, "10.0.0.2"));
    ReceiverDevice* c = owner.Adopt(make(2, "10.0.0.2"));
    for (ReceiverDevice* r : {a, b, c}) list.Append(r);

    const std::string mac1 = MacText(TestMac(1)), mac2 = MacText(TestMac(2)), mac3 = MacText(TestMac(3));
    struct Case {
        std::string mac, ip;
        ReceiverDevice* found;
    };
    const Case cases[] = {
        {mac1, "10.0.0.2", b},
        {mac1, "", a},
        {mac2, "", c},
        {"", "10.0.0.2", b},
        {mac2, "10.0.0.1", nullptr},
        {mac3, "", nullptr},
        {"", "10.0.0.9", nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(list.FindByMacAndIp(k.mac, k.ip), k.found) << k.mac << " " << k.ip;

    EXPECT_EQ(list.IndexOf(c), 2);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    // Take moves ownership to the caller, so the count falls from 3 to 2 and a second Take of the
    // same pointer gives null. The list still holds the pointer b, which stays valid here only as
    // long as chosen lives.
    std::unique_ptr<ReceiverDevice> chosen = owner.Take(b);
    EXPECT_EQ(chosen.get(), b);
    EXPECT_FALSE(owner.Holds(b));
    EXPECT_EQ(owner.Take(b), nullptr);
    EXPECT_EQ(owner.Count(), 2);
}

}  // namespace
