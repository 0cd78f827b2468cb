// The K500 and K40-plus families against a receiver on loopback: finding, login and polling of
// every model, the RF and network writes, the reboot, and the status path shared by two threads.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/CommandAuth.h"
#include "core/ReceiverDiscovery.h"
#include "core/ReceiverModel.h"
#include "families/SignedFamily.h"
#include "families/SignedFamilyBase.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/SignedFamilyPersonality.h"
#include "tests/families/FamilyReports.h"
#include "tests/support/Loopback.h"

namespace {

using emulator::EmulatedReceiver;
using emulator::SignedFamilyPersonality;
using emulator::SignedFamilyState;
using Ports = SignedFamilyPersonality;

// A receiver of one of the eighteen models in the emulator, on an address of its own.
struct RemoteHost {
    explicit RemoteHost(const SignedModelInfo& model, uint8_t firmware = 0x48)
    {
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = familytest::kReportMac;
        config.password = "secret";
        config.typeCode = model.typeCode;
        SignedFamilyState state;
        state.firmware = firmware;
        device = std::make_unique<EmulatedReceiver>(config, std::make_unique<SignedFamilyPersonality>(model.family, state));
        started = device->Start();
    }
    SignedFamilyState State()
    {
        return device->WithPersonality<SignedFamilyPersonality>([](SignedFamilyPersonality& p) { return p.State(); });
    }
    void SetMoveOnNetworkChange(bool on)
    {
        device->WithPersonality<SignedFamilyPersonality>(
            [&](SignedFamilyPersonality& p) { p.State().moveOnNetworkChange = on; });
    }
    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received(uint16_t port) const { return device->ReceivedCount(port); }

    std::unique_ptr<EmulatedReceiver> device;
    bool started = false;
};

ExchangeTiming ShortTiming()
{
    ExchangeTiming timing;
    timing.pause = std::chrono::milliseconds(1);
    timing.replyWait = std::chrono::milliseconds(50);
    timing.statusRequestWait = std::chrono::milliseconds(100);
    return timing;
}

// The console's side: a receiver found at the host's address, its sockets open on an address
// of the console's own, logged in.
struct Console {
    explicit Console(RemoteHost& host)
    {
        DiscoveryOptions options;
        options.localAddress = address;
        ReceiverDiscovery discovery(options);
        receiver = discovery.ProbeAddress(host.AddressText(), 200, 2, 1);
        if (!receiver) return;
        receiver->SetTiming(ShortTiming());
        receiver->SetStatusBindAddress(address);
        int error = 0;
        opened = receiver->OpenDevice(200, error);
        loggedIn = receiver->Login("secret");
    }
    ~Console()
    {
        if (receiver) receiver->CloseDevice();
        family::ForgetLogin();
    }
    SignedFamilyBase& Family() { return dynamic_cast<SignedFamilyBase&>(*receiver); }
    std::string Current(int id) { return receiver->GetParam(id, false)->Text(); }

    uint32_t address = testsupport::NextLoopbackAddress();
    std::unique_ptr<ReceiverDevice> receiver;
    bool opened = false;
    bool loggedIn = false;
};

// Whether a port on the console's address is free for a socket without address reuse.
bool PortFree(uint32_t address, uint16_t port)
{
    net::UdpSocket probe;
    return probe.Open() && probe.Bind(address, port);
}

uint8_t Firmware(const SignedModelInfo& model) { return model.model == R_K40JPLUS ? 0x5a : 0x48; }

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
    RemoteHost host(*FindSignedModel(R_K500));
    Console console(host);
    ASSERT_NE(console.receiver, nullptr);
    EXPECT_FALSE(console.receiver->Login("wrong"));
    EXPECT_EQ(host.Received(Ports::kLoginPort), 1 + 4);
}

struct RfCase {
    int model;
    uint8_t lnbByte;  // what the receiver keeps of the settings byte
};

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
        ASSERT_TRUE(receiver.SetParam(POLARITY, "1.0"));
        ASSERT_TRUE(receiver.SetParam(LO_FREQUENCY, "10600"));
        ASSERT_TRUE(receiver.SetParam(CARRIER_OVER_LO, "0"));
        ASSERT_EQ(receiver.SetParam(DVB_SIGNAL_TYPE_CONTROL, "2"), receiver.HasParam(DVB_SIGNAL_TYPE_CONTROL));

        EXPECT_TRUE(console.Family().WriteRfConfig());
        const SignedFamilyState state = host.State();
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
        EXPECT_EQ(host.Received(Ports::kRfPort), 1);
    }
}

void ExpectNetworkCommitted(Console& console)
{
    for (int id : SignedFamilyBase::kNetworkIds) EXPECT_FALSE(console.receiver->IsDirty(id)) << id;
}

TEST(FamilyExchanges, NetworkChangeConfirmedAtTheOldAddressFollowsTheStatusPort)
{
    RemoteHost host(*FindSignedModel(R_K500));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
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
    EXPECT_TRUE(PortFree(console.address, 6516));
    EXPECT_TRUE(console.receiver->CheckConnection(100));
}

TEST(FamilyExchanges, NetworkChangeMovesTheReceiver)
{
    RemoteHost host(*FindSignedModel(R_K40PLUSPRO));
    host.SetMoveOnNetworkChange(true);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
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
    host.device->SetFaults(Ports::kNetworkPort, {.silent = true});
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->SetParam(SUBNET_MASK, "255.0.0.0"));

    EXPECT_FALSE(console.Family().WriteNetworkConfig());
    EXPECT_EQ(host.Received(Ports::kNetworkPort), ShortTiming().tries);
    EXPECT_TRUE(console.receiver->IsDirty(SUBNET_MASK));
    EXPECT_EQ(console.Current(SUBNET_MASK), "255.255.255.0");
    EXPECT_EQ(console.receiver->GetParam(SUBNET_MASK, true)->Text(), "255.0.0.0");
}

TEST(FamilyExchanges, NetworkSettingThatIsNotAnAddressSendsNothing)
{
    RemoteHost host(*FindSignedModel(R_K40FK));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->SetParam(DEFAULT_GATEWAY_IP, "10.0.0"));

    EXPECT_FALSE(console.Family().WriteNetworkConfig());
    EXPECT_EQ(host.Received(Ports::kNetworkPort), 0);
    EXPECT_TRUE(console.receiver->IsDirty(DEFAULT_GATEWAY_IP));
}

TEST(FamilyExchanges, RebootOnlyWhereTheModelHasIt)
{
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

// The poll thread and the connection check ask on the same status channel at once; each gets
// its own report every time.
TEST(FamilyExchanges, PollAndConnectionCheckNeverTakeEachOthersReports)
{
    RemoteHost host(*FindSignedModel(R_K40CAPRO));
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    constexpr int kRounds = 40;
    int polled = 0;
    int checked = 0;
    std::thread poll([&] {
        for (int i = 0; i < kRounds; ++i)
            if (console.receiver->PollStatus() && console.receiver->DecodeStatus()) ++polled;
    });
    for (int i = 0; i < kRounds; ++i) checked += console.receiver->CheckConnection(100) ? 1 : 0;
    poll.join();
    EXPECT_EQ(polled, kRounds);
    EXPECT_EQ(checked, kRounds);
    EXPECT_EQ(host.Received(emulator::kStatusRequestPort), 2 * kRounds + 2);
}

}  // namespace
