// The K700N against the emulator: found by the address probe, logged in to and polled; its status
// request, configuration read and apply, RF and network writes, reboot and password change.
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
    // Builds the receiver and starts it at once, so a Console made afterwards finds it already
    // running. The password is the one Console uses by default, and the MAC is the one the
    // expected values name. This type does not derive from EmulatedHost, so tests hand
    // AddressText() to Console instead of the host itself. State wanted from the start goes in as
    // the argument; tables follow through SetTables.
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
    emulator::SignedFamilyTables Tables()
    {
        return device->WithPersonality<K700NPersonality>([](K700NPersonality& p) { return p.Tables(); });
    }
    // Replaces the tables as a whole, so entries the caller left alone take the defaults of
    // SignedFamilyTables.
    void SetTables(const emulator::SignedFamilyTables& tables)
    {
        device->WithPersonality<K700NPersonality>([&](K700NPersonality& p) { p.Tables() = tables; });
    }
    // Asks the device each time, so the text follows a receiver that has moved;
    // NetworkChangeMovesTheReceiver relies on that.
    std::string AddressText() const { return net::FormatIPv4(device->Address()); }
    int Received(uint16_t port) const { return device->ReceivedCount(port); }

    std::unique_ptr<emulator::EmulatedReceiver> device;
    bool started = false;
};

// Gives access to WriteRfConfig and WriteNetworkConfig, which write one group without going
// through ApplyConfig. The console must have found a receiver first; one of another class makes
// the reference cast throw std::bad_cast.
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
    // Polling fetches a report and decoding turns it into current values, so the order matters.
    // The table below is read with Current, which looks at current values and not at staged ones.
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

// A wrong password draws no answer, and an answer of another length than 64 bytes (the K500's
// 248 among them) proves nothing: four tries, and the login fails.
TEST(K700NExchanges, LoginNeedsA64ByteAnswer)
{
    struct Case {
        const char* what;
        const char* password;
        // Bytes added to the answer, or cut off when negative: 248 - 64 = 184 turns the 64-byte
        // answer into one of 248 bytes.
        int lengthDelta;
    };
    for (const Case& c : {Case{"wrong password", "wrong", 0}, Case{"a K500's answer", "secret", 248 - 64},
                          Case{"one byte short", "secret", -1}}) {
        SCOPED_TRACE(c.what);
        K700NHost host;
        Console console(host.AddressText());
        // This first login, made before the fault is set, shows that the host answers normally. It
        // is also the 1 in the count below, to which the failing login adds one message per try.
        ASSERT_TRUE(console.loggedIn);
        host.device->SetFaults(K700NPersonality::kContentPort, {.lengthDelta = c.lengthDelta});
        EXPECT_FALSE(console.receiver->Login(c.password));
        EXPECT_EQ(host.Received(K700NPersonality::kContentPort), 1 + testsupport::ShortTiming().tries);
    }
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
        // Spoiled after the Console is up, so that finding and opening the receiver still work
        // with good reports. Their requests are taken off through the earlier count; what remains
        // is CheckConnection's own, and it shows that a foreign report does not end the tries
        // early.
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
    // Staged as text, in forms the writer must cope with: "1.0" for POLARITY has to count as 1.
    // GOLD_CODE 131073 is 0x20001, which would arrive as 1 if it were cut to 16 bits.
    const std::pair<int, const char*> staged[] = {
        {LBAND_FREQUENCY, "1100.0"}, {SYMBOL_RATE, "30000"},        {LNB_POWER, "0"},
        {POLARITY, "1.0"},           {LO_FREQUENCY, "10600"},       {CARRIER_OVER_LO, "0"},
        {DVB_SIGNAL_TYPE_CONTROL, "2"}, {GOLD_CODE, "131073"},      {ISI_ENABLE, "1"},
        {INPUT_STREAM_IDENTIFIER, "9"}, {TARGET_MODCOD, "12"},
    };
    for (const auto& [id, text] : staged) ASSERT_TRUE(receiver.SetParam(id, text)) << ReceiverParamName(id);

    EXPECT_TRUE(Family(console).WriteRfConfig());
    const K700NState state = host.State();
    // The receiver keeps tenths: 1100.0 times 10 is 11000.
    EXPECT_EQ(state.lbandTenths, 11000);
    EXPECT_EQ(state.symbolRate, 30000);
    EXPECT_EQ(state.lnb, 0x02);
    EXPECT_EQ(state.tuning, 0x0c);
    // A carrier below the LO is kept as a negative LO, so 10600 with CARRIER_OVER_LO 0 arrives as
    // -10600.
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
    // One message for two calls: the first write left the ids clean, and the second returns true
    // without sending.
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
    // Must be set before the host is made from this state; it makes the emulated receiver take up
    // the address it is sent.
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
    // The receiver has left its old address, so this passes when the console itself has gone over
    // to the new one.
    EXPECT_TRUE(console.receiver->PollStatus());
}

TEST(K700NExchanges, Reboot)
{
    K700NHost host;
    Console console(host.AddressText());
    ASSERT_TRUE(console.loggedIn);
    EXPECT_TRUE(console.receiver->Reboot());
    // The counter shows that the command was carried out, not merely sent, and that it took effect
    // once.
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
    // Without a confirmation the console repeats the message until its tries run out; nothing else
    // in this test has used the port so far.
    EXPECT_EQ(host.Received(K700NPersonality::kPasswordPort), testsupport::ShortTiming().tries);
    EXPECT_EQ(host.device->AuthContext().password, FamilyAuthContext.Get().password);
    EXPECT_TRUE(console.receiver->Reboot());

    // Confirmed: the receiver and the console both use the first 8 characters of the new one.
    EXPECT_TRUE(console.receiver->ChangePassword("new-password", key));
    EXPECT_TRUE(console.receiver->Reboot());
    EXPECT_EQ(host.State().reboots, 2);
    EXPECT_FALSE(console.receiver->Login("secret"));
    // "new-pass" is "new-password" cut to 8 characters. It follows a refused login on purpose: the
    // failure must not keep the right password from working.
    EXPECT_TRUE(console.receiver->Login("new-pass"));
}

// Adds up what the device's ports have received, leaving out status requests so that polling does
// not disturb the sum. The login is included, so tests take the difference between two calls.
// Repeats count as well: a difference of exactly 2 means that two messages were enough, with no
// second try.
int Sent(K700NHost& host)
{
    int count = 0;
    for (uint16_t port : host.device->Ports())
        if (port != emulator::kStatusRequestPort) count += host.Received(port);
    return count;
}

TEST(K700NExchanges, ReadsThePidTableAndTheIpRemapRules)
{
    struct Case {
        const char* what;
        uint8_t firmware;
        uint16_t mode;
        uint16_t enableWord;
        const char* forwardAll;
        const char* nulls;
        const char* enable;  // IP_REMAP_ENABLE after the read ("9" stands for the value before it)
        const char* sources;  // MCAST_SOURCE_REMAP after the read; "" where withdrawn
    };
    // Stream mode 1 clears both forward flags, 2 sets both and 3 sets FORWARD_ALL_FLAG alone.
    // Remap word 0 is off, 1 is on and 2 is on with sources; 3 is none of these, so the switch
    // keeps its value while the source flag becomes 0. With firmware 0x29 the word 2 still turns
    // remapping on, but MCAST_SOURCE_REMAP reads as empty text.
    const Case cases[] = {
        {"stream with nulls, remap with sources", 0x2a, 2, 2, "1", "1", "1", "1"},
        {"stream without nulls, remap on", 0x2a, 3, 1, "1", "0", "1", "0"},
        {"PID table only, remap off", 0x2a, 1, 0, "0", "0", "0", "0"},
        {"unknown remap word keeps the switch", 0x2a, 1, 3, "0", "0", "9", "0"},
        {"old firmware reads no source switch", 0x29, 1, 2, "0", "0", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K700NState state;
        state.firmware = c.firmware;
        state.streamMode = c.mode;
        state.streamIp = 0xef010203;
        state.streamPort = 5000;
        state.pids[0] = 0x2000 | 100;  // the top bits are not part of the PID
        state.pids[15] = 0x1fff;
        K700NHost host(state);
        emulator::SignedFamilyTables tables;
        tables.ipRemapEnable = c.enableWord;
        tables.rules[3].action = 3;
        tables.rules[3].original = 0x0a000001;
        host.SetTables(tables);
        Console console(host.AddressText());
        ASSERT_TRUE(console.loggedIn);
        ReceiverDevice& receiver = *console.receiver;
        // A mark that the known remap words do not produce: finding "9" after the read means the
        // switch was left alone.
        receiver.SetCurrentParam(IP_REMAP_ENABLE, "9");
        const int before = Sent(host);

        EXPECT_TRUE(receiver.ReadConfiguration());
        // The K700N has only these two groups to read.
        EXPECT_EQ(Sent(host) - before, 2);
        EXPECT_EQ(console.Current(FORWARD_ALL_FLAG), c.forwardAll);
        EXPECT_EQ(console.Current(FORWARD_NULLS_FLAG), c.nulls);
        EXPECT_EQ(console.Current(STREAM_DESTINATION_IP), "239.1.2.3");
        EXPECT_EQ(console.Current(STREAM_DESTINATION_PORT), "5000");
        EXPECT_EQ(console.Current(IP_REMAP_ENABLE), c.enable);
        EXPECT_EQ(console.Current(MCAST_SOURCE_REMAP), c.sources);
        // The read must fill the current and the pending side alike, so that a later edit starts
        // from the receiver's values.
        for (bool pending : {false, true}) {
            EXPECT_EQ(receiver.GetTableValue(PID, 0, pending)->Text(), "100");
            EXPECT_EQ(receiver.GetTableValue(PID, 15, pending)->Text(), "8191");
            EXPECT_EQ(receiver.GetTableValue(ORIGINAL_IP, 3, pending)->Text(), "10.0.0.1");
            EXPECT_EQ(receiver.GetTableValue(IP_REMAP_ACTION, 3, pending)->ToString(), "Discard");
        }
        // Values from a read must not look like edits, or the next ApplyConfig would take them for
        // staged changes.
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) EXPECT_FALSE(receiver.IsDirty(id)) << id;
    }
}

// What the console stages reaches the receiver, becomes current, and reads back the same.
TEST(K700NExchanges, ApplyRoundTrip)
{
    K700NHost host;
    Console console(host.AddressText());
    ASSERT_TRUE(console.loggedIn);
    ReceiverDevice& receiver = *console.receiver;
    ASSERT_TRUE(receiver.ReadConfiguration());
    const int before = Sent(host);
    // Nothing staged: nothing sent. Other arguments: nothing sent either.
    EXPECT_TRUE(receiver.ApplyConfig(0));
    EXPECT_TRUE(receiver.ApplyConfig(CAM_WATCHDOG_INTERVAL));
    EXPECT_FALSE(receiver.ApplyConfig(5));
    EXPECT_EQ(Sent(host), before);

    ASSERT_TRUE(receiver.SetTableValue(PID, 0, "256"));
    // Text that is no number is accepted when staged. The write sends 8191 in its place, and that
    // also becomes the current value, as the checks on entry 1 show.
    ASSERT_TRUE(receiver.SetTableValue(PID, 1, "not a PID"));
    ASSERT_TRUE(receiver.SetParam(FORWARD_ALL_FLAG, "1"));
    ASSERT_TRUE(receiver.SetParam(FORWARD_NULLS_FLAG, "0"));
    ASSERT_TRUE(receiver.SetParam(STREAM_DESTINATION_IP, "239.9.8.7"));
    ASSERT_TRUE(receiver.SetParam(STREAM_DESTINATION_PORT, "1234"));
    ASSERT_TRUE(receiver.SetParam(IP_REMAP_ENABLE, "1"));
    ASSERT_TRUE(receiver.SetParam(MCAST_SOURCE_REMAP, "1"));
    ASSERT_TRUE(receiver.SetTableValue(NEW_IP, 2, "10.1.1.1"));
    ASSERT_TRUE(receiver.SetTableValue(IP_REMAP_ACTION, 2, "1"));
    ASSERT_TRUE(receiver.SetParam(SYMBOL_RATE, "30000"));

    EXPECT_TRUE(receiver.ApplyConfig(0));
    const K700NState state = host.State();
    EXPECT_EQ(state.pids[0], 256);
    EXPECT_EQ(state.pids[1], 8191);
    // FORWARD_ALL_FLAG 1 with FORWARD_NULLS_FLAG 0 gives mode 3, the reverse of the second row in
    // the read test.
    EXPECT_EQ(state.streamMode, 3);
    EXPECT_EQ(state.streamIp, 0xef090807u);
    EXPECT_EQ(state.streamPort, 1234);
    const emulator::SignedFamilyTables tables = host.Tables();
    EXPECT_EQ(tables.ipRemapEnable, 2);  // on, with the sources
    EXPECT_EQ(tables.rules[2].action, 1);  // "Normal"
    EXPECT_EQ(tables.rules[2].replacement, 0x0a010101u);
    EXPECT_EQ(state.symbolRate, 30000);
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) EXPECT_FALSE(receiver.IsDirty(id)) << id;
    EXPECT_EQ(receiver.GetTableValue(PID, 1, false)->Text(), "8191");
    EXPECT_EQ(console.Current(STREAM_DESTINATION_IP), "239.9.8.7");
    EXPECT_EQ(console.Current(MCAST_SOURCE_REMAP), "1");

    // Reading back gives what was written.
    EXPECT_TRUE(receiver.ReadConfiguration());
    EXPECT_EQ(receiver.GetTableValue(PID, 0, false)->Text(), "256");
    EXPECT_EQ(console.Current(FORWARD_ALL_FLAG), "1");
    EXPECT_EQ(console.Current(FORWARD_NULLS_FLAG), "0");
    EXPECT_EQ(console.Current(IP_REMAP_ENABLE), "1");
    EXPECT_EQ(console.Current(MCAST_SOURCE_REMAP), "1");
    EXPECT_EQ(receiver.GetTableValue(NEW_IP, 2, false)->Text(), "10.1.1.1");
}

// The groups before a failing step stay committed; the failed one stays staged.
TEST(K700NExchanges, ApplyStopsAtTheFirstUnconfirmedGroup)
{
    struct Case {
        const char* what;
        uint16_t silentPort;
        std::vector<int> committed;
        std::vector<int> staged;
    };
    // The two rows pin the order of the groups. With RF silent the PID table alone is committed;
    // with the network silent, RF and remap are committed too. The order is therefore PID table,
    // RF, remap rules, network. Since a network write can move the receiver, putting it earlier
    // would change the address under the groups that follow.
    const Case cases[] = {
        {"network not confirmed", K700NPersonality::kNetworkPort, {PID, SYMBOL_RATE, IP_REMAP_ENABLE}, {SUBNET_MASK}},
        {"RF not confirmed", K700NPersonality::kRfPort, {PID}, {SYMBOL_RATE, IP_REMAP_ENABLE, SUBNET_MASK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K700NHost host;
        // Can be set before the Console exists because its login goes to the content port, which
        // neither row silences.
        host.device->SetFaults(c.silentPort, {.silent = true});
        Console console(host.AddressText());
        ASSERT_TRUE(console.loggedIn);
        ReceiverDevice& receiver = *console.receiver;
        ASSERT_TRUE(receiver.SetTableValue(PID, 0, "300"));
        ASSERT_TRUE(receiver.SetParam(SYMBOL_RATE, "20000"));
        ASSERT_TRUE(receiver.SetParam(IP_REMAP_ENABLE, "1"));
        ASSERT_TRUE(receiver.SetParam(SUBNET_MASK, "255.255.0.0"));

        EXPECT_FALSE(receiver.ApplyConfig(0));
        for (int id : c.committed) EXPECT_FALSE(receiver.IsDirty(id)) << ReceiverParamName(id);
        for (int id : c.staged) EXPECT_TRUE(receiver.IsDirty(id)) << ReceiverParamName(id);
        // A second apply sends only what is still staged.
        const int contentBefore = host.Received(K700NPersonality::kContentPort);
        host.device->ClearFaults();
        EXPECT_TRUE(receiver.ApplyConfig(0));
        // Must stand still in both rows, even though the second still has IP_REMAP_ENABLE to send;
        // that group travels on another port.
        EXPECT_EQ(host.Received(K700NPersonality::kContentPort), contentBefore);
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) EXPECT_FALSE(receiver.IsDirty(id)) << id;
    }
}

// A stream destination that is not an address sends nothing and keeps everything staged.
TEST(K700NExchanges, PidTableWithABadStreamDestinationIsNotSent)
{
    K700NHost host;
    Console console(host.AddressText());
    ASSERT_TRUE(console.loggedIn);
    const int before = Sent(host);
    ASSERT_TRUE(console.receiver->SetTableValue(PID, 0, "300"));
    // SetParam takes the text although an octet is missing; the refusal comes in ApplyConfig. A
    // bad PID is sent as 8191, but a bad address stops the write.
    ASSERT_TRUE(console.receiver->SetParam(STREAM_DESTINATION_IP, "239.1.2"));
    EXPECT_FALSE(console.receiver->ApplyConfig(0));
    EXPECT_EQ(Sent(host), before);
    // The PID edit is good in itself, but it goes out together with the stream destination, so it
    // stays staged until the address is corrected.
    EXPECT_TRUE(console.receiver->IsDirty(PID));
}

}  // namespace
