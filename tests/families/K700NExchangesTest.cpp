// The K700N against the emulator: found by the address probe, logged in to and polled; its status
// request, RF and network writes, reboot and password change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ProtocolSettings.h"
#include "families/ReceiverK700N.h"
#include "tests/emulator/K700NPersonality.h"
#include "tests/families/FamilyRig.h"

namespace {

using emulator::K700NPersonality;
using emulator::K700NState;
using familytest::Console;

// A K700N in the emulator, on an address of its own, with the password "secret".
struct K700NHost {
    explicit K700NHost(K700NState state = {})
    {
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = familytest::kReportMac;
        config.password = "secret";
        config.typeCode = K700NPersonality::kTypeCode;
        device = std::make_unique<emulator::EmulatedReceiver>(config, std::make_unique<K700NPersonality>(state));
        started = device->Start();
    }
    K700NState State()
    {
        return device->WithPersonality<K700NPersonality>([](K700NPersonality& p) { return p.State(); });
    }
    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received(uint16_t port) const { return device->ReceivedCount(port); }

    std::unique_ptr<emulator::EmulatedReceiver> device;
    bool started = false;
};

K700NReceiverBase& Family(Console& console) { return dynamic_cast<K700NReceiverBase&>(*console.receiver); }

TEST(K700NExchanges, FoundLoggedInToAndPolled)
{
    K700NHost host;
    ASSERT_TRUE(host.started);
    Console console(host.AddressText());
    ASSERT_NE(console.receiver, nullptr);
    EXPECT_NE(dynamic_cast<ReceiverK700N*>(console.receiver.get()), nullptr);
    EXPECT_TRUE(console.opened);
    EXPECT_TRUE(console.loggedIn);
    EXPECT_EQ(host.Received(K700NPersonality::kContentPort), 1);
    EXPECT_TRUE(console.receiver->PollStatus());
    EXPECT_TRUE(console.receiver->DecodeStatus());
    const std::pair<int, const char*> expected[] = {
        {DEVICE_TYPE, "29"},       {RECEIVER_MAC, familytest::kReportMacText},
        {DSP_VERSION, "2"},        {DSP_REVISION, "10"},
        {FPGA_VERSION, "1"},       {SYMBOL_RATE, "27500"},
        {LBAND_FREQUENCY, "1234"}, {LO_FREQUENCY, "9750"},
        {SIGNAL_LOCK, "1"},        {SIGNAL_STRENGTH_AS_DBM, "-40"},
        {DVB_SIGNAL_TYPE_CONTROL, "0"}, {BROADCAST_STATUS_PORT, "6516"},
        {SUBNET_MASK, "255.255.255.0"},
    };
    for (const auto& [id, text] : expected) EXPECT_EQ(console.Current(id), text) << ReceiverParamName(id);
    EXPECT_FALSE(console.Current(STATUS_TIMESTAMP).empty());
}

// A wrong password draws no answer: four tries, and the login fails.
TEST(K700NExchanges, WrongPasswordIsNotLoggedIn)
{
    K700NHost host;
    Console console(host.AddressText());
    ASSERT_NE(console.receiver, nullptr);
    EXPECT_FALSE(console.receiver->Login("wrong"));
    EXPECT_EQ(host.Received(K700NPersonality::kContentPort), 1 + testsupport::ShortTiming().tries);
}

// Only a 130-byte report with this receiver's MAC and type code answers the status request.
TEST(K700NExchanges, StatusRequestRefusesForeignReports)
{
    struct Case {
        const char* what;
        void (*spoil)(emulator::EmulatedReceiver&);
    };
    const Case cases[] = {
        {"another MAC", [](emulator::EmulatedReceiver& d) { d.SetMac({0x02, 0x51, 0x73, 0x10, 0x20, 0x31}); }},
        {"another type code", [](emulator::EmulatedReceiver& d) { d.SetTypeCode(0x70); }},
        {"a K500's length", [](emulator::EmulatedReceiver& d) {
             d.SetFaults(emulator::kStatusRequestPort, {.lengthDelta = 424 - 130});
         }},
        {"one byte short", [](emulator::EmulatedReceiver& d) {
             d.SetFaults(emulator::kStatusRequestPort, {.lengthDelta = -1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K700NHost host;
        Console console(host.AddressText());
        ASSERT_TRUE(console.opened);
        const int before = host.Received(emulator::kStatusRequestPort);
        c.spoil(*host.device);
        EXPECT_FALSE(console.receiver->CheckConnection(50));
        EXPECT_EQ(host.Received(emulator::kStatusRequestPort) - before, testsupport::ShortTiming().tries);
    }
}

TEST(K700NExchanges, RfWriteIsAppliedAndCommitted)
{
    K700NHost host;
    Console console(host.AddressText());
    ASSERT_TRUE(console.loggedIn);
    ReceiverDevice& receiver = *console.receiver;
    const std::pair<int, const char*> staged[] = {
        {LBAND_FREQUENCY, "1100.0"}, {SYMBOL_RATE, "30000"},        {LNB_POWER, "0"},
        {POLARITY, "1.0"},           {LO_FREQUENCY, "10600"},       {CARRIER_OVER_LO, "0"},
        {DVB_SIGNAL_TYPE_CONTROL, "2"}, {GOLD_CODE, "131073"},      {ISI_ENABLE, "1"},
        {INPUT_STREAM_IDENTIFIER, "9"}, {TARGET_MODCOD, "12"},
    };
    for (const auto& [id, text] : staged) ASSERT_TRUE(receiver.SetParam(id, text)) << ReceiverParamName(id);

    EXPECT_TRUE(Family(console).WriteRfConfig());
    const K700NState state = host.State();
    EXPECT_EQ(state.lbandTenths, 11000);
    EXPECT_EQ(state.symbolRate, 30000);
    EXPECT_EQ(state.lnb, 0x02);
    EXPECT_EQ(state.tuning, 0x0c);
    EXPECT_EQ(state.lo, -10600);
    EXPECT_EQ(state.goldCode, 131073u);
    EXPECT_EQ(state.inputStream, 9);
    EXPECT_EQ(state.targetModcod, 12);
    // Enumerated values become current as the decimal of their 16-bit value, others as text.
    EXPECT_EQ(console.Current(POLARITY), "1");
    EXPECT_EQ(console.Current(LBAND_FREQUENCY), "1100.0");
    for (int id : K700NReceiverBase::kRfIds) EXPECT_FALSE(receiver.IsDirty(id)) << ReceiverParamName(id);
    // Nothing dirty: nothing sent again; the next report shows the receiver's new settings.
    EXPECT_TRUE(Family(console).WriteRfConfig());
    EXPECT_EQ(host.Received(K700NPersonality::kRfPort), 1);
    ASSERT_TRUE(receiver.PollStatus());
    ASSERT_TRUE(receiver.DecodeStatus());
    EXPECT_EQ(console.Current(GOLD_CODE), "131073");
    EXPECT_EQ(console.Current(DVB_SIGNAL_TYPE_CONTROL), "2");
    EXPECT_EQ(console.Current(CARRIER_OVER_LO), "0");
}

TEST(K700NExchanges, NetworkChangeMovesTheReceiver)
{
    K700NState state;
    state.moveOnNetworkChange = true;
    K700NHost host(state);
    Console console(host.AddressText());
    ASSERT_TRUE(console.loggedIn);
    const std::string newAddress = testsupport::NextLoopbackText();
    ASSERT_TRUE(console.receiver->SetParam(RECEIVER_IP, newAddress));
    ASSERT_TRUE(console.receiver->SetParam(IGMP_ENABLE, "1"));

    EXPECT_TRUE(Family(console).WriteNetworkConfig());
    EXPECT_EQ(host.AddressText(), newAddress);
    EXPECT_TRUE(host.State().igmp);
    EXPECT_EQ(console.Current(RECEIVER_IP), newAddress);
    for (int id : SignedCommandReceiver::kNetworkIds) EXPECT_FALSE(console.receiver->IsDirty(id));
    EXPECT_TRUE(console.receiver->PollStatus());
}

TEST(K700NExchanges, Reboot)
{
    K700NHost host;
    Console console(host.AddressText());
    ASSERT_TRUE(console.loggedIn);
    EXPECT_TRUE(console.receiver->Reboot());
    EXPECT_EQ(host.State().reboots, 1);
}

TEST(K700NExchanges, PasswordChange)
{
    K700NHost host;
    Console console(host.AddressText());
    ASSERT_TRUE(console.loggedIn);
    const std::array<uint8_t, 16> key = GetProtocolSettings().passwordChangeKey;

    // Enciphered under another key the receiver refuses the change: the old password stays in
    // force on both sides, and the receiver still takes commands.
    std::array<uint8_t, 16> wrongKey = key;
    wrongKey[0] ^= 1;
    EXPECT_FALSE(console.receiver->ChangePassword("other", wrongKey));
    EXPECT_EQ(host.Received(K700NPersonality::kPasswordPort), testsupport::ShortTiming().tries);
    EXPECT_EQ(host.device->AuthContext().password, FamilyAuthContext.Get().password);
    EXPECT_TRUE(console.receiver->Reboot());

    // Confirmed: the receiver and the console both use the first 8 characters of the new one.
    EXPECT_TRUE(console.receiver->ChangePassword("new-password", key));
    EXPECT_TRUE(console.receiver->Reboot());
    EXPECT_EQ(host.State().reboots, 2);
    EXPECT_FALSE(console.receiver->Login("secret"));
    EXPECT_TRUE(console.receiver->Login("new-pass"));
}

}  // namespace
