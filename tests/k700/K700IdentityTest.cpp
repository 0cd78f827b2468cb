// What a K700 receiver object reads from the IdentifyReply that made it, and the connection check
// by the identify opcode.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/DiscoveryMessages.h"
#include "k700/ReceiverK700J.h"
#include "k700/ReceiverK700VS2.h"
#include "k700/ReceiverK700VS2CA.h"
#include "tests/k700/K700Rig.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using emulator::Decoy;
using k700test::K700Console;
using k700test::K700Host;

// Builds IdentifyReply datagrams with known values, makes receiver objects from them and checks
// which parameters get filled, which stay empty and how fields turn into text. Reply varies only
// the type code, because that decides whether a model accepts the datagram; tests that need a
// damaged one change the returned bytes. The connection checks use a console and an emulated host
// over sockets instead, where faults are set after the console has opened and before the check
// runs.
std::vector<uint8_t> Reply(uint16_t typeCode)
{
    IdentifyReply reply;
    reply.typeCode = typeCode;
    // With the top bit set, the value must read as unsigned: 65534, not -2.
    reply.dspVersion = 0xFFFE;
    reply.dspRevision = 2;
    reply.dspMinorRevision = 3;
    reply.protocolVersion = 4;
    reply.protocolRevision = 5;
    reply.camVersion = 6;
    reply.camRevision = 7;
    // Above 127, so a byte taken as signed would show as -56.
    reply.fpgaVersion = 200;
    reply.fpgaRevision = 9;
    reply.mac = k700test::kMac;
    reply.ip = {0xC0A80114, 0xFFFFFF00, 0xC0A801FE};  // 192.168.1.20, 255.255.255.0, 192.168.1.254
    reply.commandPort = 40000;
    const auto bytes = reply.Bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(K700Identity, FilledFromAReplyOfTheModelsOwnCode)
{
    // Device type 44 is the object's own model number, not the type code 0x112. Reply sets nothing
    // for the SIZE_ entries; they go with the model.
    const std::pair<int, const char*> identity[] = {
        {DEVICE_TYPE, "44"},        {DSP_VERSION, "65534"},      {DSP_REVISION, "2"},
        {DSP_MINOR_REVISION, "3"},  {PROTOCOL_VERSION, "4"},     {PROTOCOL_REVISION, "5"},
        {FPGA_VERSION, "200"},      {FPGA_REVISION, "9"},        {RECEIVER_MAC, k700test::kMacText},
        {RECEIVER_IP, "192.168.1.20"}, {SUBNET_MASK, "255.255.255.0"}, {DEFAULT_GATEWAY_IP, "192.168.1.254"},
        {COMMAND_PORT, "40000"},    {SIZE_IP_REMAP_LIST, "16"},  {SIZE_VPROGRAM_LIST, "16"},
        {SIZE_VPROGRAM_PID_LIST, "8"}, {SIZE_PROGRAM_GUIDE, "300"}, {SIZE_AUDIO_PID_LIST, "32"},
        {CAM_VERSION, "6"},         {CAM_REVISION, "7"},
    };
    ReceiverK700VS2CA withCam(Reply(0x112));
    EXPECT_TRUE(withCam.Identified());
    for (const auto& [id, text] : identity) EXPECT_EQ(withCam.GetParam(id, false)->Text(), text) << ReceiverParamName(id);
    EXPECT_FALSE(withCam.GetParam(SIZE_PID_LIST, false)->IsValid());  // the model has no PID table

    // No CAM: no CAM versions, whatever the reply carries.
    ReceiverK700VS2 withoutCam(Reply(0x012));
    EXPECT_TRUE(withoutCam.Identified());
    // Type code 0x012 differs from 0x112 in one bit but belongs to another model, number 43.
    EXPECT_EQ(withoutCam.GetParam(DEVICE_TYPE, false)->Text(), "43");
    EXPECT_FALSE(withoutCam.HasParam(CAM_VERSION));
    // A parameter the model lacks still gives a value object that can be asked, just not a valid
    // one.
    EXPECT_FALSE(withoutCam.GetParam(CAM_VERSION, false)->IsValid());

    ReceiverK700J pidTable(Reply(0x802));
    EXPECT_EQ(pidTable.GetParam(SIZE_PID_LIST, false)->Text(), "16");
}

// Another model's code, a reply cut short and a datagram that is no IdentifyReply fill nothing.
TEST(K700Identity, AnythingElseFillsNothing)
{
    std::vector<uint8_t> shortReply = Reply(0x112);
    // One byte less than the 40 of a whole reply.
    shortReply.pop_back();
    std::vector<uint8_t> otherOpcode = Reply(0x112);
    // Byte 1 is the low byte of the opcode; length and type code stay right, so the opcode alone
    // is the reason to refuse.
    otherOpcode[1] = 0x0D;
    for (const auto& [name, datagram] : {std::pair{"another model's code", Reply(0x012)},
                                         std::pair{"39 bytes", shortReply}, std::pair{"another opcode", otherOpcode}}) {
        SCOPED_TRACE(name);
        // A datagram that does not fit still gives an object, and Identified tells the difference.
        ReceiverK700VS2CA receiver(datagram);
        EXPECT_FALSE(receiver.Identified());
        // The table size is in the list too: even what does not come from the reply's bytes stays
        // empty.
        for (int id : {DEVICE_TYPE, RECEIVER_MAC, DSP_VERSION, RECEIVER_IP, COMMAND_PORT, SIZE_VPROGRAM_LIST})
            EXPECT_FALSE(receiver.GetParam(id, false)->IsValid()) << ReceiverParamName(id);
        // The two fill methods refuse the datagram when called directly as well, not only through
        // the constructor.
        EXPECT_FALSE(receiver.FillIdentityFromReply(datagram));
        EXPECT_FALSE(receiver.InitNetworkFromDiscovery(datagram));
    }
}

TEST(K700Identity, FieldTexts)
{
    ReceiverK700VS2CA receiver(Reply(0x112));
    const std::vector<uint8_t> reply = Reply(0x112);
    const std::span<const uint8_t> whole(reply);
    EXPECT_EQ(receiver.IdentityFieldText(FPGA_VERSION, whole), "200");
    // The reply carries no such field, so the text is empty.
    EXPECT_EQ(receiver.IdentityFieldText(RF_FIRMWARE_VERSION, whole), "");
    EXPECT_EQ(receiver.IdentityFieldText(RECEIVER_IP, whole), "");  // a network value, not identity
    // A field that lies beyond the end of a short datagram gives an empty text, while one still
    // inside, as on the next line, is read.
    EXPECT_EQ(receiver.IdentityFieldText(CAM_REVISION, whole.first(17)), "");
    EXPECT_EQ(receiver.IdentityFieldText(CAM_VERSION, whole.first(16)), "6");
    // The MAC is cut short at 25 bytes, and no partial text is made of it.
    EXPECT_EQ(receiver.IdentityFieldText(RECEIVER_MAC, whole.first(25)), "");
}

TEST(K700ConnectionCheck, OnlyThisReceiversIdentifyReplyAnswers)
{
    struct Case {
        const char* name;
        // Runs once the console is open, so it changes only what the check meets and not how the
        // connection was made.
        std::function<void(K700Host&, K700Console&)> arrange;
        bool answered;
        // Requests the host should see. A check sends one and does not repeat it, even when no
        // answer comes; with closed sockets nothing leaves.
        int sends;
    };
    const Case cases[] = {
        {"answer", [](K700Host&, K700Console&) {}, true, 1},
        {"datagrams that are not the answer first",
         [](K700Host& h, K700Console&) { h.SetFaults({.decoys = {Decoy::OtherCode, Decoy::Runt, Decoy::OtherLength}}); },
         true, 1},
        {"another model's type code", [](K700Host& h, K700Console&) { h.device->SetTypeCode(0x012); }, false, 1},
        {"another MAC", [](K700Host& h, K700Console&) { h.device->SetMac({0x02, 0x51, 0x73, 9, 9, 9}); }, false, 1},
        {"a longer reply", [](K700Host& h, K700Console&) { h.SetFaults({.lengthDelta = 1}); }, false, 1},
        {"no answer", [](K700Host& h, K700Console&) { h.SetFaults({.silent = true}); }, false, 1},
        {"sockets closed", [](K700Host&, K700Console& c) { c.receiver->CloseDevice(); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        K700Host host;
        K700Console console(host);
        ASSERT_TRUE(console.opened);
        c.arrange(host, console);
        EXPECT_EQ(console.receiver->CheckConnection(150), c.answered);
        // Gives the host time to log what was sent, so that a surplus request would be counted
        // too.
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(host.Received(), c.sends);
    }
}

// Foreign datagrams that keep coming neither answer the check nor make it wait past its time.
TEST(K700ConnectionCheck, FloodDoesNotExtendTheWait)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    host.SetFaults({.silent = true});
    // The console's command socket, learnt from a first check that went unanswered.
    EXPECT_FALSE(console.receiver->CheckConnection(10));
    // The check can return before the host has logged its request, and front() on the next line
    // needs an entry.
    ASSERT_TRUE(host.device->WaitForReceived(host.commandPort, 1, 1s));
    const emulator::LoggedDatagram first = host.device->Received(host.commandPort).front();

    // Shared by the two threads: the test sets it, and the flood reads it before each datagram.
    std::atomic<bool> stop{false};
    // The flood ends by itself, so that a check that waits on for as long as it lasts ends too.
    const auto floodEnd = Clock::now() + 1500ms;
    std::thread flood([&] {
        // As long as a real IdentifyReply, so its length alone does not give it away.
        const std::vector<uint8_t> foreign(40, 0x55);
        while (!stop && Clock::now() < floodEnd) {
            // Sent from the port the check expects its answer from, to the socket that asked, so
            // the datagrams do reach the check.
            host.device->SendFrom(host.commandPort, foreign, first.sender, first.senderPort);
            // At one datagram in about 2 ms, dozens arrive within the 200 ms of the check.
            std::this_thread::sleep_for(2ms);
        }
    });
    const auto start = Clock::now();
    const bool answered = console.receiver->CheckConnection(200);
    const auto took = Clock::now() - start;
    stop = true;
    // The thread uses locals of this test by reference, so it must end before they do.
    flood.join();
    EXPECT_FALSE(answered);
    // A foreign datagram must not end the wait early either; 10 ms are allowed for the timer.
    EXPECT_GE(took, 190ms);
    // If each datagram started the wait anew, the check would last until the flood ends at about
    // 1500 ms, far past this bound.
    EXPECT_LT(took, 700ms);
}

// Whether a status datagram is this receiver's: its address (current or pending), byte 32 the type
// code, bytes 20-25 its MAC.
TEST(K700Identity, ReplySender)
{
    ReceiverK700J receiver(Reply(0x802));  // 0x802: byte 32 can never carry it
    ReceiverK700VS2 s2(Reply(0x012));
    // Staged but not applied, so the object now has two addresses, the current one and the pending
    // one, and both are accepted below.
    ASSERT_TRUE(s2.SetParam(RECEIVER_IP, "192.168.1.21"));
    std::vector<uint8_t> packet(94, 0);
    std::copy(k700test::kMac.begin(), k700test::kMac.end(), packet.begin() + 20);
    // The low byte of type code 0x012, which fits into one byte and so can match.
    packet[32] = 0x12;
    EXPECT_TRUE(s2.CheckReplySender("192.168.1.20", packet));
    EXPECT_TRUE(s2.CheckReplySender("192.168.1.21", packet));
    EXPECT_FALSE(s2.CheckReplySender("192.168.1.22", packet));
    EXPECT_FALSE(receiver.CheckReplySender("192.168.1.20", packet));
    // One flipped bit in the last MAC byte is enough to refuse a packet whose address and type
    // code still match.
    packet[25] ^= 1;
    EXPECT_FALSE(s2.CheckReplySender("192.168.1.20", packet));
    EXPECT_FALSE(s2.CheckReplySender("192.168.1.20", std::span<const uint8_t>(packet).first(32)));
}

}  // namespace
