// The K40J against the emulator: login, status request, sender check, configuration writes and
// reads, password change and reboot.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "core/ProtocolSettings.h"
#include "tests/selfcontained/K40JRig.h"

namespace {

using emulator::K40JPersonality;
using emulator::K40JState;
using k40jtest::Console;
using k40jtest::Credentials;
using k40jtest::Host;
using k40jtest::kMacText;
using k40jtest::SameCredentials;

// Drives a K40J receiver object against an emulated one and checks both ends: what the console
// reports and keeps, and what the emulator received and now holds. Host is the emulated receiver
// and Console the object under test, logged in unless it is built with nullptr. Login leaves its
// credentials in the global FamilyAuthContext, which signs later writes, so that state is shared
// between tests and cleared after each one. Settings are staged with SetParam or SetTableValue,
// sent by ApplyConfig, and become current once the receiver has confirmed them.
class K40J : public ::testing::Test {
protected:
    void TearDown() override { FamilyAuthContext.Clear(); }
};

struct LoginCase {
    const char* name;
    // The password the emulator checks tags against; the next field is the one the console logs in
    // with.
    const char* hostPassword;
    const char* password;
    std::deque<size_t> replyLengths;  // the receiver's first answers; then 56 bytes
    int code;
    // How many datagrams the content port sees, counting the first: a login gives up after four.
    int tries;
};

// Tries end at the first 56-byte answer: after three of 55 bytes the fourth is whole, which makes
// 4 tries and success. Lengths 55, 57, 24 and 100 use up all four tries, and the code then tells
// wrong answers from silence.
const LoginCase kLoginCases[] = {
    {"a 56-byte answer at once", "secret", "secret", {}, ReceiverK40J::kLoginAnswered, 1},
    {"three short answers, then a whole one", "secret", "secret", {55, 55, 55}, ReceiverK40J::kLoginAnswered, 4},
    {"four answers of other lengths", "secret", "secret", {55, 57, 24, 100}, ReceiverK40J::kLoginWrongLength, 4},
    {"twelve characters sign as eight", "12345678", "123456789012", {}, ReceiverK40J::kLoginAnswered, 1},
    {"an empty password", "", "", {}, ReceiverK40J::kLoginAnswered, 1},
    // A wrong password gets no answer: the receiver cannot check the tag.
    {"a wrong password", "secret", "secreT", {}, ReceiverK40J::kLoginNoAnswer, 4},
};

TEST_F(K40J, LoginTable)
{
    for (const LoginCase& c : kLoginCases) {
        SCOPED_TRACE(c.name);
        K40JState state;
        state.contentReplyLengths = c.replyLengths;
        Host host(state, c.hostPassword);
        ASSERT_TRUE(host.started);
        Console console(host, nullptr);
        ASSERT_TRUE(console.opened);
        // Puts foreign credentials in place first, so a failed login has to clear them and a good
        // one has to replace them; without this an untouched context would pass as a cleared one.
        FamilyAuthContext.Set(Credentials("00-1a-2b-3c-4d-5e", "earlier"));

        EXPECT_EQ(console.receiver->LoginExchange(c.password), c.code);
        EXPECT_EQ(host.Received(K40JPersonality::kContentPort), c.tries);
        // A proven login leaves the MAC and the first 8 characters to sign with; a failed one nothing.
        const CommandAuthContext expected =
            c.code == ReceiverK40J::kLoginAnswered ? Credentials(kMacText, c.password) : CommandAuthContext();
        EXPECT_TRUE(SameCredentials(FamilyAuthContext.Get(), expected));
    }
}

// The three MACs are an empty one, one with five octets and one with a digit that is not
// hexadecimal. Login and password change both need the MAC, so both must give up before they send.
TEST_F(K40J, LoginWithoutAReadableMacSendsNothing)
{
    Host host;
    ASSERT_TRUE(host.started);
    Console console(host, nullptr);
    ASSERT_TRUE(console.opened);
    for (const char* mac : {"", "02-51-73-00-40", "02-51-73-00-40-0g"}) {
        SCOPED_TRACE(mac);
        ASSERT_TRUE(console.receiver->SetCurrentParam(RECEIVER_MAC, mac));
        EXPECT_EQ(console.receiver->LoginExchange("secret"), ReceiverK40J::kLoginNoIdentity);
        EXPECT_FALSE(console.receiver->ChangePassword("new", GetProtocolSettings().passwordChangeKey));
    }
    // Checked after the loop, so the zeros cover the three MACs together.
    EXPECT_EQ(host.Received(K40JPersonality::kContentPort), 0);
    EXPECT_EQ(host.Received(K40JPersonality::kPasswordPort), 0);
}

// A report counts only with a length of exactly 180 bytes, the K40J's type code and the expected
// MAC. Anything else is treated like silence, and the request is sent again.
TEST_F(K40J, StatusRequestTakesOnlyItsOwnWholeReport)
{
    struct Case {
        const char* name;
        int lengthDelta;
        uint16_t typeCode;
        const char* consoleMac;  // the MAC the console expects
        bool accepted;
    };
    const Case cases[] = {
        {"its report", 0, 0x55, kMacText, true},
        {"179 bytes", -1, 0x55, kMacText, false},
        {"181 bytes", 1, 0x55, kMacText, false},
        {"another receiver's MAC", 0, 0x55, "02-51-73-00-40-02", false},
        {"another type code", 0, 0x56, kMacText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        ASSERT_TRUE(host.started);
        Console console(host, nullptr);
        ASSERT_TRUE(console.opened);
        // Changed once the console is open, so that only the check below meets the odd report.
        host.device->SetTypeCode(c.typeCode);
        host.device->SetFaults(emulator::Faults{.lengthDelta = c.lengthDelta});
        ASSERT_TRUE(console.receiver->SetCurrentParam(RECEIVER_MAC, c.consoleMac));
        // Drops what was logged before the check, so the count below is that of CheckConnection
        // alone: 1 request if the report is taken, 4 if none is.
        host.device->ClearLog();
        EXPECT_EQ(console.receiver->CheckConnection(100), c.accepted);
        EXPECT_EQ(host.Received(emulator::kStatusRequestPort), c.accepted ? 1 : 4);
    }
}

TEST_F(K40J, SenderCheck)
{
    auto receiver = k40jtest::Offline("10.0.0.40");
    ASSERT_TRUE(receiver->SetParam(RECEIVER_IP, "10.0.0.41"));
    const std::vector<uint8_t> report = k40jtest::Report();
    std::vector<uint8_t> foreign = report;
    foreign[32] = 0x56;
    std::vector<uint8_t> otherMac = report;
    // Offset 39 is the last byte of the MAC, which starts at 34.
    otherMac[39] ^= 0xff;
    // Keeps offsets 0 to 38, one byte short of the whole MAC. Such a datagram must be refused
    // without reading past its end.
    const std::vector<uint8_t> cutBeforeMac(report.begin(), report.begin() + 39);
    struct Case {
        const char* name;
        const char* sender;
        // A reference, so the vectors above must outlive the cases; they do, being locals of the
        // test.
        const std::vector<uint8_t>& datagram;
        bool accepted;
    };
    for (const Case& c : {Case{"current address", "10.0.0.40", report, true},
                          Case{"staged address", "10.0.0.41", report, true},
                          Case{"another address", "10.0.0.42", report, false},
                          Case{"another type code", "10.0.0.40", foreign, false},
                          Case{"another MAC", "10.0.0.40", otherMac, false},
                          Case{"cut before the MAC ends", "10.0.0.40", cutBeforeMac, false}}) {
        EXPECT_EQ(receiver->CheckReplySender(c.sender, c.datagram), c.accepted) << c.name;
    }
}

TEST_F(K40J, CommandPortsAndNoCam)
{
    auto receiver = k40jtest::Offline();
    // Channels run from 0 to 18, so 19 and -1 lie just outside and give port 0 instead of reading
    // beyond the table.
    EXPECT_EQ(receiver->GetCommandPortCount(), 19);
    for (const auto& [channel, port] : {std::pair{3, 6519}, std::pair{8, 8209}, std::pair{19, 0}, std::pair{-1, 0}})
        EXPECT_EQ(receiver->GetCommandPort(channel, true), port) << channel;
    // The calls go through the base class, as from code that does not know the model; the K40J has
    // no CAM and answers each with false.
    ReceiverDevice& device = *receiver;
    EXPECT_FALSE(device.ReadCamInfo());
    EXPECT_FALSE(device.EnterCamMenu());
    EXPECT_FALSE(device.CloseMmi());
    EXPECT_FALSE(device.ReadMmiObject());
    EXPECT_FALSE(device.AnswerMmiMenu(1));
    EXPECT_FALSE(device.AnswerMmiList(1));
    EXPECT_FALSE(device.CancelMmiMenu());
    EXPECT_FALSE(device.AnswerMmiEnquiry("1234"));
}

// A status datagram that came unasked is decoded only as far as it reaches: what lies beyond it in
// the status buffer is an earlier datagram's.
TEST_F(K40J, UnaskedDatagramCutShortGivesNothingBeyondIt)
{
    Host host;
    ASSERT_TRUE(host.started);
    // The address the receiver object listens on, and to which the emulator sends its status
    // datagrams.
    const uint32_t console = testsupport::NextLoopbackAddress();
    constexpr uint16_t kStatusPort = 6516;
    std::unique_ptr<ReceiverDevice> receiver =
        ReceiverFactory().CreateFromReply(k40jtest::Report(), host.AddressText(), kStatusPort, true);
    ASSERT_NE(receiver, nullptr);
    receiver->SetTiming(testsupport::ShortTiming());
    receiver->SetStatusBindAddress(console);

    // Pairs of offset and bytes laid over the standard report, high byte first: 0x6b6c is the
    // symbol rate 27500 and 0x1974 the port 6516.
    std::vector<uint8_t> whole = k40jtest::Report({{62, {0x6b, 0x6c}}, {176, {0x19, 0x74}}});
    std::vector<uint8_t> cut = k40jtest::Report({{62, {0x75, 0x30}}});
    // At 100 bytes the symbol rate at offset 62 is still there, 0x7530 or 30000, but the port at
    // offset 176 is not.
    cut.resize(100);
    int error = 0;
    ASSERT_TRUE(receiver->OpenDevice(100, error, true));
    // The order matters: the whole report leaves 6516 in the status buffer, so after the cut one
    // an empty text shows that the old bytes were not decoded again.
    for (const auto& [datagram, symbolRate, statusPort] :
         {std::tuple{whole, "27500", "6516"}, std::tuple{cut, "30000", ""}}) {
        // Sent while the receiver listens: the listening drains what came before.
        std::thread broadcast([&, bytes = datagram] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            host.device->Send(bytes, console, kStatusPort);
        });
        const bool heard = receiver->PollStatus();
        // Joined before the assertion: leaving the test with a joinable thread would end the whole
        // process through std::terminate.
        broadcast.join();
        ASSERT_TRUE(heard);
        EXPECT_EQ(receiver->StatusFieldText(SYMBOL_RATE, receiver->StatusBuffer(), 0), symbolRate);
        EXPECT_EQ(receiver->StatusFieldText(BROADCAST_STATUS_PORT, receiver->StatusBuffer(), 0), statusPort);
    }
    receiver->CloseDevice();
}

TEST_F(K40J, ApplySendsOnlyWhatChanged)
{
    Host host;
    ASSERT_TRUE(host.started);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    const uint16_t ports[] = {K40JPersonality::kContentPort, K40JPersonality::kRfPort, K40JPersonality::kNetworkPort};
    // Datagrams so far on the content, RF and network ports, in that order. The counts add up from
    // the ClearLog below, so {0, 0, 1} after a later step means that step sent nothing more.
    auto sent = [&] {
        std::vector<int> counts;
        for (uint16_t port : ports) counts.push_back(host.Received(port));
        return counts;
    };
    // Login has already used the content port, so its traffic is dropped before counting.
    host.device->ClearLog();

    // An id the K40J does not apply is refused, while 0 stands for whatever is staged and succeeds
    // with nothing to send.
    EXPECT_FALSE(console.receiver->ApplyConfig(CAM_WATCHDOG_INTERVAL));
    EXPECT_TRUE(console.receiver->ApplyConfig(0));
    EXPECT_EQ(sent(), (std::vector<int>{0, 0, 0}));

    // Only the mask: one network message carrying all seven values, as the receiver reported them.
    ASSERT_TRUE(console.receiver->SetParam(SUBNET_MASK, "255.255.0.0"));
    EXPECT_TRUE(console.receiver->ApplyConfig(0));
    EXPECT_EQ(sent(), (std::vector<int>{0, 0, 1}));
    const auto network = host.device->Received(K40JPersonality::kNetworkPort);
    ASSERT_EQ(network.size(), 1u);
    EXPECT_EQ(network[0].bytes.size(), 48u);
    EXPECT_EQ(host.State().mask, 0xffff0000u);
    // The port was not staged, yet it travels in the same message; had it been left unfilled, the
    // receiver would have lost it.
    EXPECT_EQ(host.State().broadcastPort, 6516);
    EXPECT_EQ(console.Current(SUBNET_MASK), "255.255.0.0");
    EXPECT_FALSE(console.receiver->IsDirty(SUBNET_MASK));

    // An address that is not four numbers fails the write before anything is sent.
    ASSERT_TRUE(console.receiver->SetParam(DEFAULT_GATEWAY_IP, "10.0.0"));
    EXPECT_FALSE(console.receiver->ApplyConfig(0));
    EXPECT_EQ(sent(), (std::vector<int>{0, 0, 1}));
    // The refused value stays staged, so it can be corrected and applied again.
    EXPECT_TRUE(console.receiver->IsDirty(DEFAULT_GATEWAY_IP));
}

TEST_F(K40J, ContentAndRfWritesAndTheTableRead)
{
    K40JState state;
    // The PID is the low 13 bits of the word: 0x2064 reads as 100 and 0xffff as 8191. Bit 13,
    // 0x2000, is not part of it.
    state.pidWords[0] = 0x2064;
    state.pidWords[2] = 0xffff;
    Host host(state);
    ASSERT_TRUE(host.started);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ReceiverK40J& receiver = *console.receiver;

    ASSERT_TRUE(receiver.ReadConfiguration());
    for (const auto& [row, text] : {std::pair{0, "100"}, std::pair{1, "8191"}, std::pair{2, "8191"}}) {
        EXPECT_EQ(receiver.GetTableValue(PID, row, false)->Text(), text) << row;
        // Reading fills the current value, asked for with false, and the staged one, asked for
        // with true, so the table starts out with no change pending.
        EXPECT_EQ(receiver.GetTableValue(PID, row, true)->Text(), text) << row;
    }

    ASSERT_TRUE(receiver.SetTableValue(PID, 1, "512"));
    ASSERT_TRUE(receiver.SetParam(LBAND_FREQUENCY, "1300"));
    ASSERT_TRUE(receiver.SetParam(LNB_POWER, "0"));
    ASSERT_TRUE(receiver.ApplyConfig(0));
    EXPECT_EQ(host.State().pidWords[0], 0x2064);
    // 512 is 0x200 and goes out with bit 13 set, as 0x2200.
    EXPECT_EQ(host.State().pidWords[1], 0x2200);
    // Row 2 was not edited, but a change to one row writes the table: 8191 goes back as 0x1fff,
    // without the upper bits the receiver first held.
    EXPECT_EQ(host.State().pidWords[2], 0x1fff);
    // The receiver holds the frequency in tenths, so 1300 becomes 13000.
    EXPECT_EQ(host.State().lbandTenths, 13000);
    EXPECT_EQ(host.State().lnb, 0x00);
    EXPECT_EQ(host.Received(K40JPersonality::kNetworkPort), 0);
    EXPECT_EQ(receiver.GetTableValue(PID, 1, false)->Text(), "512");
    EXPECT_EQ(console.Current(LBAND_FREQUENCY), "1300");
    for (int id : {PID, LBAND_FREQUENCY, LNB_POWER}) EXPECT_FALSE(receiver.IsDirty(id)) << id;

    // An unanswered write leaves the group staged and the one before it committed.
    ASSERT_TRUE(receiver.SetTableValue(PID, 3, "33"));
    ASSERT_TRUE(receiver.SetParam(SYMBOL_RATE, "30000"));
    // Silences the RF port alone; the content group is sent first and is still confirmed. A failed
    // ApplyConfig can therefore have changed part of the receiver, and the dirty flags tell which
    // part is left.
    host.device->SetFaults(K40JPersonality::kRfPort, emulator::Faults{.silent = true});
    EXPECT_FALSE(receiver.ApplyConfig(0));
    EXPECT_FALSE(receiver.IsDirty(PID));
    EXPECT_TRUE(receiver.IsDirty(SYMBOL_RATE));
    EXPECT_EQ(console.Current(SYMBOL_RATE), "27500");
}

// The receiver takes the new address at once: silent where it was, it answers at the new one, so
// the sockets follow it and the settings become current.
TEST_F(K40J, NetworkChangeFollowsTheReceiver)
{
    K40JState state;
    state.moveOnNetworkChange = true;
    Host host(state);
    ASSERT_TRUE(host.started);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    const std::string moved = testsupport::NextLoopbackText();
    ASSERT_TRUE(console.receiver->SetParam(RECEIVER_IP, moved));
    // Succeeds although the old address no longer answers: the receiver is found at the staged
    // address before the change counts as done.
    EXPECT_TRUE(console.receiver->ApplyConfig(0));
    EXPECT_EQ(host.AddressText(), moved);
    EXPECT_EQ(console.Current(RECEIVER_IP), moved);
    EXPECT_FALSE(console.receiver->IsDirty(RECEIVER_IP));
    // A new exchange after the move shows that the sockets really point at the new address, beyond
    // the stored setting.
    EXPECT_TRUE(console.receiver->CheckConnection(100));
}

TEST_F(K40J, PasswordChangeAndReboot)
{
    Host host;
    ASSERT_TRUE(host.started);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    const std::array<uint8_t, 16> key = GetProtocolSettings().passwordChangeKey;

    // Unconfirmed: the old password keeps signing.
    host.device->SetFaults(K40JPersonality::kPasswordPort, emulator::Faults{.silent = true});
    EXPECT_FALSE(console.receiver->ChangePassword("changed", key));
    EXPECT_TRUE(SameCredentials(FamilyAuthContext.Get(), Credentials(kMacText, "secret")));
    // Looks at the first of the tries; the request is 36 bytes long.
    ASSERT_EQ(host.device->Received(K40JPersonality::kPasswordPort).front().bytes.size(), 36u);
    host.device->ClearFaults();

    // Confirmed: the emulator deciphered and checked the 36 bytes, and the first 8 characters sign.
    const int changes = host.State().passwordChanges;
    EXPECT_TRUE(console.receiver->ChangePassword("changed-it", key));
    EXPECT_EQ(host.State().passwordChanges, changes + 1);
    // The new password has ten characters, and "changed-" is what remains of it for signing.
    EXPECT_TRUE(SameCredentials(FamilyAuthContext.Get(), Credentials(kMacText, "changed-")));
    // Signed with the credentials the password change left behind, so a counted reboot shows that
    // both ends agree on them.
    EXPECT_TRUE(console.receiver->Reboot());
    EXPECT_EQ(host.State().reboots, 1);
    EXPECT_TRUE(console.receiver->Login("changed-"));
}

}  // namespace
