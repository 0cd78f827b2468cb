// Discovery finds the K40J and the older models by their status broadcasts and lists them.
#include <gtest/gtest.h>

#include <typeindex>

#include "core/ReceiverDiscovery.h"
#include "selfcontained/LegacyReceiver.h"
#include "selfcontained/ReceiverK40J.h"
#include "tests/emulator/K40JPersonality.h"
#include "tests/emulator/TestPersonality.h"
#include "tests/support/DiscoveryRig.h"

namespace {

using namespace std::chrono_literals;
using emulator::EmulatedReceiver;
using testsupport::MacText;
using testsupport::TestMac;

// A device with these options ignores discovery requests and only broadcasts, every 20 ms on the
// one port, so it can be found by listening alone.
emulator::DiscoveryPersonalityOptions Broadcasting(uint16_t port)
{
    emulator::DiscoveryPersonalityOptions options;
    options.answersDiscovery = false;
    options.legacyPorts = {port};
    options.legacyEvery = 20ms;
    return options;
}

// An older receiver's broadcast: 64 bytes, the MAC at 48.
std::unique_ptr<emulator::Personality> OlderReceiver()
{
    emulator::TestPersonalityOptions report;
    // No command ports: like the older models, the device offers nothing to log in to or read
    // from.
    report.ports = {};
    report.reportLength = 64;
    report.macOffset = 48;
    return std::make_unique<emulator::TestPersonality>(report);
}

TEST(SelfContainedDiscovery, ListsTheK40JAndTheOlderModels)
{
    // The six devices are split three and three over two ports, so discovery has to listen on both
    // to find them all.
    const uint16_t portA = LegacyStatusPorts[0];
    const uint16_t portB = LegacyStatusPorts[1];
    testsupport::DiscoveryRig rig;
    DiscoveryOptions options = rig.Options();
    options.legacyPorts = {portA, portB};
    // Holds a reference to the device, not a copy. The devices must outlive rig.Stop(), because
    // the checks after it still read their MACs and addresses.
    struct Expect {
        const EmulatedReceiver& device;
        std::type_index type;
        const char* name;
    };
    // Each device has its own type code and its own MAC; the MAC is what ties a list entry back to
    // its row here.
    std::vector<Expect> expected = {
        {rig.Add(0x55, TestMac(1), Broadcasting(portA), std::make_unique<emulator::K40JPersonality>()),
         typeid(ReceiverK40J), "K40J"},
        {rig.Add(0x32, TestMac(2), Broadcasting(portB), OlderReceiver()), typeid(ReceiverK40_V2_1), "K40 V2.1"},
        {rig.Add(0x33, TestMac(3), Broadcasting(portA), OlderReceiver()), typeid(ReceiverK40_V3), "K40 V3"},
        {rig.Add(0x34, TestMac(4), Broadcasting(portB), OlderReceiver()), typeid(ReceiverK40V), "K40V"},
        {rig.Add(0x43, TestMac(5), Broadcasting(portA), OlderReceiver()), typeid(ReceiverM40), "M40"},
        {rig.Add(0x44, TestMac(6), Broadcasting(portB), OlderReceiver()), typeid(ReceiverM40V), "M40V"},
    };
    std::string error;
    ASSERT_TRUE(rig.Start(&error)) << error;
    ReceiverList list;
    ReceiverOwner owner;
    // Runs while the devices are broadcasting, so it has to come between the rig's start and its
    // stop.
    ReceiverDiscovery(options).DiscoverAll(list, owner);
    rig.Stop();

    // The count is exact: a device that broadcasts again and again must still be listed once.
    EXPECT_EQ(list.GetCount(), 6);
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        ReceiverDevice* receiver = list.FindByMacAndIp(MacText(e.device.Mac()), rig.AddressOf(e.device));
        ASSERT_NE(receiver, nullptr);
        // typeid of the dereferenced pointer gives the class of the object itself, which shows
        // that the type code chose the right class.
        EXPECT_EQ(std::type_index(typeid(*receiver)), e.type);
        EXPECT_EQ(receiver->FormatParamValue(DEVICE_TYPE, receiver->GetParam(DEVICE_TYPE, false)->AsShort()), e.name);
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), rig.AddressOf(e.device));
        EXPECT_EQ(receiver->GetParam(RECEIVER_MAC, false)->Text(), MacText(e.device.Mac()));
    }
}

}  // namespace
