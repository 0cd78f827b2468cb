// The K500 and K40-plus families against the emulator: finding, login and polling of every
// model, the RF and network writes and the reboot.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/ReceiverModel.h"
#include "tests/families/FamilyRig.h"

namespace {

using emulator::SignedFamilyState;
using familytest::Console;
using familytest::RemoteHost;
using Ports = emulator::SignedFamilyPersonality;

// Whether a port on the console's address is free for a socket without address reuse.
bool PortFree(uint32_t address, uint16_t port)
{
    // The probe lives only for this call, so a port it managed to bind is given up again on
    // return. A socket that can't be opened also counts as not free.
    net::UdpSocket probe;
    return probe.Open() && probe.Bind(address, port);
}

// The R_K40JPLUS model gets a firmware byte of its own. The remaining models share 0x48.
uint8_t Firmware(const SignedModelInfo& model) { return model.model == R_K40JPLUS ? 0x5a : 0x48; }

// The ASSERT checks return from the whole test, so a model that can't be started or found also
// ends the run for the models after it. The EXPECT checks let the loop go on, and the trace names
// the model that failed.
TEST(FamilyExchanges, EveryModelIsFoundLoggedInToAndPolled)
{
    for (const SignedModelInfo& model : SignedFamilyModels()) {
        SCOPED_TRACE(model.className);
        RemoteHost host(model, Firmware(model));
        ASSERT_TRUE(host.started);
        Console console(host);
        ASSERT_NE(console.receiver, nullptr);
        EXPECT_EQ(console.Family().GetModel(), model.model);
        EXPECT_TRUE(console.opened);
        EXPECT_TRUE(console.loggedIn);
        // Polling has to come before decoding, as the values checked below are those that the
        // decoded status made current.
        EXPECT_TRUE(console.receiver->PollStatus());
        EXPECT_TRUE(console.receiver->DecodeStatus());
        EXPECT_EQ(console.Current(SYMBOL_RATE), "27500");
        EXPECT_EQ(console.Current(LBAND_FREQUENCY), "1234");
        EXPECT_EQ(console.Current(SIGNAL_LOCK), "1");
        EXPECT_EQ(console.Current(BROADCAST_STATUS_PORT), "6516");
        EXPECT_FALSE(console.Current(STATUS_TIMESTAMP).empty());
    }
}

// A wrong password draws no answer: the login fails and nothing else is signed under it.
TEST(FamilyExchanges, WrongPasswordIsNotLoggedIn)
{
    // The console logs in by itself when it is built, which accounts for the 1 in the expected
    // count. The 4 are the tries of the wrong password, each of them left unanswered.
    RemoteHost host(*FindSignedModel(R_K500));
    Console console(host);
    ASSERT_NE(console.receiver, nullptr);
    EXPECT_FALSE(console.receiver->Login("wrong"));
    EXPECT_EQ(host.Received(Ports::kLoginPort), 1 + 4);
}

// The two cases differ in bit 0x80 of the byte, which stands for DVB signal type 2. With LNB power
// 0 and polarity 1 the rest of the byte is 0x02, so the cases give 0x82 and 0x02.
struct RfCase {
    int model;
    uint8_t lnbByte;  // what the receiver keeps of the settings byte
};

// Follows staged RF settings to the receiver and back: the host's state shows what was sent, the
// current values and cleared dirty marks show what the console took over once the write had
// succeeded.
TEST(FamilyExchanges, RfWriteIsAppliedAndCommitted)
{
    for (const RfCase& c : {RfCase{R_K500CA, 0x82}, RfCase{R_K40CA, 0x02}}) {
        SCOPED_TRACE(c.model);
        RemoteHost host(*FindSignedModel(c.model));
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        ReceiverDevice& receiver = *console.receiver;
        ASSERT_TRUE(receiver.SetParam(LBAND_FREQUENCY, "1100.0"));
        ASSERT_TRUE(receiver.SetParam(SYMBOL_RATE, "30000"));
        ASSERT_TRUE(receiver.SetParam(LNB_POWER, "0"));
        // Staged as 1.0 on purpose: the check for a current value of 1 below can then tell a value
        // rebuilt from its number from one copied as text.
        ASSERT_TRUE(receiver.SetParam(POLARITY, "1.0"));
        ASSERT_TRUE(receiver.SetParam(LO_FREQUENCY, "10600"));
        ASSERT_TRUE(receiver.SetParam(CARRIER_OVER_LO, "0"));
        // A model without this setting must refuse it, so the result is compared with HasParam
        // instead of being expected to be true.
        ASSERT_EQ(receiver.SetParam(DVB_SIGNAL_TYPE_CONTROL, "2"), receiver.HasParam(DVB_SIGNAL_TYPE_CONTROL));

        EXPECT_TRUE(console.Family().WriteRfConfig());
        const SignedFamilyState state = host.State();
        // L-band travels in tenths, so 1100.0 arrives as 11000. With CARRIER_OVER_LO at 0 the LO
        // is sent negated, hence -10600 further down.
        EXPECT_EQ(state.lbandTenths, 11000);
        EXPECT_EQ(state.symbolRate, 30000);
        EXPECT_EQ(state.lnb, c.lnbByte);
        EXPECT_EQ(state.lo, -10600);
        // Enumerated values become current as the decimal of their 16-bit value, others as text.
        EXPECT_EQ(console.Current(POLARITY), "1");
        EXPECT_EQ(console.Current(LBAND_FREQUENCY), "1100.0");
        EXPECT_EQ(console.Current(CARRIER_OVER_LO), "0");
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) EXPECT_FALSE(receiver.IsDirty(id)) << id;
        // Nothing dirty: nothing sent again.
        EXPECT_TRUE(console.Family().WriteRfConfig());
        // The count is still 1 after two calls: the second one reported success without sending
        // anything.
        EXPECT_EQ(host.Received(Ports::kRfPort), 1);
    }
}

// Goes through the whole network group and not only the settings a test changed, because the
// message carries the group as one and a confirmed write must leave none of it dirty.
void ExpectNetworkCommitted(Console& console)
{
    for (int id : SignedFamilyBase::kNetworkIds) EXPECT_FALSE(console.receiver->IsDirty(id)) << id;
}

TEST(FamilyExchanges, NetworkChangeConfirmedAtTheOldAddressFollowsTheStatusPort)
{
    RemoteHost host(*FindSignedModel(R_K500));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    // The old port has to be known here, otherwise finding 6516 free at the end would prove
    // nothing about the console having left it.
    ASSERT_EQ(console.Current(BROADCAST_STATUS_PORT), "6516");
    ASSERT_TRUE(console.receiver->SetParam(SUBNET_MASK, "255.255.0.0"));
    ASSERT_TRUE(console.receiver->SetParam(BROADCAST_STATUS_PORT, "8309"));

    EXPECT_TRUE(console.Family().WriteNetworkConfig());
    EXPECT_EQ(host.State().mask, 0xffff0000u);
    EXPECT_EQ(host.State().broadcastPort, 8309);
    EXPECT_EQ(console.Current(SUBNET_MASK), "255.255.0.0");
    EXPECT_EQ(console.Current(BROADCAST_STATUS_PORT), "8309");
    EXPECT_EQ(console.Current(RECEIVER_IP), host.AddressText());
    ExpectNetworkCommitted(console);
    // The status socket now listens on the new port, and the receiver still answers.
    EXPECT_FALSE(PortFree(console.address, 8309));
    // The old port must have been released, which shows that the status socket moved and that no
    // second one was opened beside it.
    EXPECT_TRUE(PortFree(console.address, 6516));
    EXPECT_TRUE(console.receiver->CheckConnection(100));
}

TEST(FamilyExchanges, NetworkChangeMovesTheReceiver)
{
    RemoteHost host(*FindSignedModel(R_K40PLUSPRO));
    // Must be set before the write, so that the host takes the new address on receiving the
    // message. The console then has to find it there.
    host.SetMoveOnNetworkChange(true);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    // Kept now because AddressText gives the new address once the host has moved. The last check
    // compares the two, since equal addresses would let the test pass without any move.
    const std::string oldAddress = host.AddressText();
    const std::string newAddress = testsupport::NextLoopbackText();
    ASSERT_TRUE(console.receiver->SetParam(RECEIVER_IP, newAddress));
    ASSERT_TRUE(console.receiver->SetParam(IGMP_ENABLE, "1"));

    EXPECT_TRUE(console.Family().WriteNetworkConfig());
    EXPECT_EQ(host.AddressText(), newAddress);
    EXPECT_TRUE(host.State().igmp);
    EXPECT_EQ(console.Current(RECEIVER_IP), newAddress);
    EXPECT_EQ(console.Current(IGMP_ENABLE), "1");
    ExpectNetworkCommitted(console);
    EXPECT_TRUE(console.receiver->CheckConnection(100));
    EXPECT_TRUE(console.receiver->PollStatus());
    EXPECT_NE(oldAddress, newAddress);
}

TEST(FamilyExchanges, NetworkChangeNeverEchoedKeepsEverythingStaged)
{
    RemoteHost host(*FindSignedModel(R_K500FK));
    // Only the network port goes silent. Login uses another port and still works, so the failure
    // below can come only from the missing echo.
    host.device->SetFaults(Ports::kNetworkPort, {.silent = true});
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->SetParam(SUBNET_MASK, "255.0.0.0"));

    EXPECT_FALSE(console.Family().WriteNetworkConfig());
    // The full number of tries is used up before the write gives up. Afterwards the current mask
    // is still the old one and the staged one remains dirty, so the write can be repeated.
    EXPECT_EQ(host.Received(Ports::kNetworkPort), testsupport::ShortTiming().tries);
    EXPECT_TRUE(console.receiver->IsDirty(SUBNET_MASK));
    EXPECT_EQ(console.Current(SUBNET_MASK), "255.255.255.0");
    EXPECT_EQ(console.receiver->GetParam(SUBNET_MASK, true)->Text(), "255.0.0.0");
}

TEST(FamilyExchanges, NetworkSettingThatIsNotAnAddressSendsNothing)
{
    RemoteHost host(*FindSignedModel(R_K40FK));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    // Staging accepts the text although it has three parts only. The refusal comes when the
    // message is built, before anything is sent, and leaves the setting dirty.
    ASSERT_TRUE(console.receiver->SetParam(DEFAULT_GATEWAY_IP, "10.0.0"));

    EXPECT_FALSE(console.Family().WriteNetworkConfig());
    EXPECT_EQ(host.Received(Ports::kNetworkPort), 0);
    EXPECT_TRUE(console.receiver->IsDirty(DEFAULT_GATEWAY_IP));
}

TEST(FamilyExchanges, RebootOnlyWhereTheModelHasIt)
{
    // The expectation is taken from HasParam for each model: with the setting, one message and one
    // reboot; without it, Reboot returns false and the port stays at zero.
    for (int model : {R_K500CAPROCS, R_K500, R_K40PLUS}) {
        SCOPED_TRACE(model);
        RemoteHost host(*FindSignedModel(model));
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        const bool hasReboot = console.receiver->HasParam(REBOOT);
        EXPECT_EQ(console.receiver->Reboot(), hasReboot);
        EXPECT_EQ(host.Received(Ports::kRebootPort), hasReboot ? 1 : 0);
        EXPECT_EQ(host.State().reboots, hasReboot ? 1 : 0);
    }
}

}  // namespace
