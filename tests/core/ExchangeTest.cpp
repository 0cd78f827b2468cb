// The command exchanges, the status request and the status reception of ReceiverDevice, against
// the receiver emulator on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/resource.h>

#include "tests/support/EmulatorRig.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;
using emulator::Bytes;
using emulator::Faults;
using testsupport::EmulatorRig;
using testsupport::kCommandChannel;
using testsupport::kCommandPort;
using testsupport::kStatusChannel;
using testsupport::TestReceiverSetup;

constexpr int kCommandLength = 26;
constexpr size_t kMarkerOffset = 100;  // a report byte that tells reports apart

// Waits for the emulator to have seen `count` datagrams on the port, then answers how many it saw.
int SendsSeen(const EmulatorRig& rig, uint16_t port, int count)
{
    // The wait's own result is not looked at: a send that never comes shows as a smaller count in
    // the value returned, which the callers compare.
    rig.device->WaitForReceived(port, count, 1s);
    std::this_thread::sleep_for(20ms);  // room for a send too many to show up
    return rig.device->ReceivedCount(port);
}

// Sets the report byte the tests look for. It is used both before and after Start, and a change in
// mid-test marks every later report as newer than the ones already sent.
void SetMarker(EmulatorRig& rig, uint8_t marker)
{
    rig.device->WithPersonality<emulator::TestPersonality>(
        [&](emulator::TestPersonality& p) { p.SetReportBytes(kMarkerOffset, {marker}); });
}

// Each case gets its own rig, so faults, logs and queued datagrams do not carry over to the next.
// An unconfirmed command goes out 4 times in all, which is why each failing row expects 4 sends. A
// row with dropFirst = 2 loses two sends and is confirmed by the third, so it expects 3.
TEST(CommandExchange, AnswersOfTheCommandsLengthConfirmItAndNothingElse)
{
    struct Case {
        const char* name;
        Faults faults;
        bool staleQueued;  // a reply of the right length waits on the socket before the exchange
        bool confirmed;
        int sends;
    };
    // The length alone decides here: with lengthDelta -1 or 1 the 26-byte command is answered with
    // 25 or 27 bytes, and neither stops the repeats.
    const Case cases[] = {
        {"echo", {}, false, true, 1},
        {"short replies", {.lengthDelta = -1}, false, false, 4},
        {"longer replies", {.lengthDelta = 1}, false, false, 4},
        {"silent twice, then echo", {.dropFirst = 2}, false, true, 3},
        {"late reply within the wait", {.delay = 30ms}, false, true, 1},
        {"duplicated reply", {.duplicate = true}, false, true, 1},
        {"silent receiver", {.silent = true}, false, false, 4},
        {"silent receiver behind a stale reply", {.silent = true}, true, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorRig rig;
        std::string error;
        ASSERT_TRUE(rig.Start(&error)) << error;
        const Bytes command = rig.SignedCommand(kCommandLength);
        // An ordinary confirmed exchange comes first, then the stale reply is queued. ClearLog
        // takes that first datagram out of the count, so the 4 sends expected below belong to the
        // tested command alone.
        if (c.staleQueued) {
            ASSERT_TRUE(rig.receiver->SendCommand(kCommandChannel, command.data(), kCommandLength));
            ASSERT_TRUE(rig.device->QueueStaleReply(kCommandPort));
            // Gives the reply time to reach the socket. If it arrived after the exchange had
            // begun, its right length would confirm the command and the case would fail.
            std::this_thread::sleep_for(20ms);
            rig.device->ClearLog();
        }
        // The faults are set only now because the preparation above needs a receiver that still
        // answers.
        rig.device->SetFaults(c.faults);

        EXPECT_EQ(rig.receiver->SendCommand(kCommandChannel, command.data(), kCommandLength), c.confirmed);
        EXPECT_EQ(SendsSeen(rig, kCommandPort, c.sends), c.sends);

        if (c.confirmed) {
            // Whatever the answer left behind on the socket never confirms the next command.
            rig.device->SetFaults(Faults{.silent = true});
            // The count starts again from zero, so the 4 sends below are those of the second
            // command. The duplicated reply is the sharpest case: its second copy may still be
            // queued when this command starts.
            rig.device->ClearLog();
            EXPECT_FALSE(rig.receiver->SendCommand(kCommandChannel, command.data(), kCommandLength));
            EXPECT_EQ(SendsSeen(rig, kCommandPort, 4), 4);
        }
    }
}

// An expected length of 0 accepts replies of any length up to 1500 bytes, any other value only
// that length. The received length is reported for a refused reply too.
TEST(CommandExchange, QueryHandsBackTheReplyAndItsLength)
{
    struct Case {
        const char* name;
        int expected;
        int lengthDelta;
        bool answered;
        int received;
    };
    // The delta 1500 - 26 = 1474 brings the reply to exactly 1500 bytes, the longest one taken,
    // and 1475 brings it to 1501, which is refused. In the last row 30 bytes are expected and 26
    // arrive: the query fails, yet received says 26.
    const Case cases[] = {
        {"any length: the echo", 0, 0, true, kCommandLength},
        {"any length up to 1500", 0, 1500 - kCommandLength, true, 1500},
        {"any length, but not 1501", 0, 1501 - kCommandLength, false, 1501},
        {"the expected length", kCommandLength, 0, true, kCommandLength},
        {"another length than expected", kCommandLength + 4, 0, false, kCommandLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorRig rig;
        std::string error;
        ASSERT_TRUE(rig.Start(&error)) << error;
        rig.device->SetFaults(Faults{.lengthDelta = c.lengthDelta});
        const Bytes request = rig.SignedCommand(kCommandLength);
        // Sized for a status datagram and not for the command, because the reply can be much
        // longer than the 26 bytes sent.
        Bytes reply(kStatusBufferSize, 0);
        int received = 0;
        EXPECT_EQ(rig.receiver->QueryCommand(kCommandChannel, request.data(), reply.data(), kCommandLength,
                                             c.expected, &received),
                  c.answered);
        EXPECT_EQ(received, c.received);
        // Compares just the first 26 bytes, the length of the request, and leaves the padding of
        // longer replies unchecked. It runs for the refused rows as well, so the buffer may have
        // been written even when the query answers false.
        EXPECT_TRUE(std::equal(request.begin(), request.end(), reply.begin())) << "the echo is in the reply buffer";
    }
}

// Both queries pass 0 as the expected length, so the length check cannot be what turns the stale
// reply away.
TEST(CommandExchange, QueryTakesTheFreshAnswerNotAStaleOne)
{
    EmulatorRig rig;
    std::string error;
    ASSERT_TRUE(rig.Start(&error)) << error;
    const Bytes request = rig.SignedCommand(kCommandLength);
    Bytes reply(kCommandLength, 0);
    ASSERT_TRUE(rig.receiver->QueryCommand(kCommandChannel, request.data(), reply.data(), kCommandLength, 0));
    ASSERT_TRUE(rig.device->QueueStaleReply(kCommandPort, 0xEE));
    std::this_thread::sleep_for(20ms);

    // The first query already left the echo in this buffer. Without the reset the last comparison
    // could pass on those old bytes.
    reply.assign(reply.size(), 0);
    int received = 0;
    ASSERT_TRUE(
        rig.receiver->QueryCommand(kCommandChannel, request.data(), reply.data(), kCommandLength, 0, &received));
    EXPECT_EQ(received, kCommandLength);
    EXPECT_EQ(reply, request);
}

// Each row after the first changes one property of the accepted report, so a refusal points to
// that property. A refused report does not end the request: it is repeated up to 4 sends, where a
// taken one needs a single send.
TEST(StatusRequest, TakesOnlyAReportOfTheReceiversLengthTypeAndMac)
{
    struct Case {
        const char* name;
        size_t reportLength;
        std::array<uint8_t, 6> mac;
        uint16_t typeCode;
        bool taken;
    };
    const std::array<uint8_t, 6> own = {0x02, 0x51, 0x73, 0x00, 0x00, 0x01};
    const Case cases[] = {
        {"its own report", 136, own, 0x55, true},
        {"another MAC", 136, {0x02, 0x51, 0x73, 0x00, 0x00, 0x02}, 0x55, false},
        {"another type code", 136, own, 0x56, false},
        {"a shorter report", 135, own, 0x55, false},
        {"a longer report", 137, own, 0x55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shape changes only what the emulator sends. The receiver keeps the default setup and
        // goes on expecting 136 bytes, so 135 and 137 are one byte off on either side.
        emulator::TestPersonalityOptions shape;
        shape.reportLength = c.reportLength;
        EmulatorRig rig(EmulatorRig::DefaultSetup(), shape);
        rig.device->SetMac(c.mac);
        rig.device->SetTypeCode(c.typeCode);
        SetMarker(rig, 0xA5);
        std::string error;
        ASSERT_TRUE(rig.Start(&error)) << error;

        // Starts as zeros, so a marker of 0 afterwards shows that a refused report was not copied
        // to the caller.
        std::array<uint8_t, kStatusBufferSize> buffer{};
        EXPECT_EQ(rig.receiver->RequestStatus(buffer.data(), 100), c.taken);
        EXPECT_EQ(SendsSeen(rig, emulator::kStatusRequestPort, c.taken ? 1 : 4), c.taken ? 1 : 4);
        EXPECT_EQ(buffer[kMarkerOffset], c.taken ? 0xA5 : 0) << "the buffer holds only a report that was taken";
    }
}

// A report of the receiver's own that came late to an earlier request waits on the socket: the
// request drops it first, so what it hands back is the answer to itself.
TEST(StatusRequest, AnOldReportQueuedBeforeTheRequestIsNotTaken)
{
    EmulatorRig rig;
    std::string error;
    ASSERT_TRUE(rig.Start(&error)) << error;
    SetMarker(rig, 0x11);
    std::array<uint8_t, kStatusBufferSize> old{};
    // This request yields both things the late report needs: the bytes of a genuine report marked
    // 0x11, and a logged request that tells where to send them.
    ASSERT_TRUE(rig.receiver->RequestStatus(old.data(), 100));
    ASSERT_EQ(old[kMarkerOffset], 0x11);
    const emulator::LoggedDatagram request = rig.device->Received(emulator::kStatusRequestPort).back();
    // The copy leaves from the port that answers requests and goes to the address and port the
    // first request came from. Length, type and MAC are all right, so those checks would let it
    // through.
    ASSERT_TRUE(rig.device->SendFrom(emulator::kStatusRequestPort, std::span<const uint8_t>(old.data(), 136),
                                     request.sender, request.senderPort));
    std::this_thread::sleep_for(20ms);

    // From here on fresh answers carry 0x22, and reading 0x11 below would mean that the queued
    // copy was taken.
    SetMarker(rig, 0x22);
    std::array<uint8_t, kStatusBufferSize> fresh{};
    ASSERT_TRUE(rig.receiver->RequestStatus(fresh.data(), 100));
    EXPECT_EQ(fresh[kMarkerOffset], 0x22);
}

// A report length beyond the status buffer never fits the caller's buffer: nothing is asked.
TEST(StatusRequest, ALengthBeyondAStatusDatagramIsNeverAsked)
{
    // Both sides get the same oversized length, so the refusal cannot come from a mismatch between
    // the report and the setup.
    TestReceiverSetup setup = EmulatorRig::DefaultSetup();
    setup.reportLength = kStatusBufferSize + 1;
    emulator::TestPersonalityOptions shape;
    shape.reportLength = kStatusBufferSize + 1;
    EmulatorRig rig(setup, shape);
    std::string error;
    ASSERT_TRUE(rig.Start(&error)) << error;

    std::array<uint8_t, kStatusBufferSize> buffer{};
    EXPECT_FALSE(rig.receiver->RequestStatus(buffer.data(), 100));
    EXPECT_EQ(rig.device->ReceivedCount(emulator::kStatusRequestPort), 0);
}

// Sends status reports to the receiver's status socket from other threads' point of view: the
// given emulated receivers, one after the other, every 10 ms until stopped.
class Broadcaster {
public:
    // Sending starts as soon as the object exists. The thread holds plain pointers to the senders,
    // which must outlive this object.
    Broadcaster(std::vector<emulator::EmulatedReceiver*> senders, uint32_t address, uint16_t port)
        : thread_([=, this] {
              while (!stop_.load()) {
                  for (emulator::EmulatedReceiver* sender : senders) sender->SendStatusReport(address, port);
                  std::this_thread::sleep_for(10ms);
              }
          })
    {
    }
    // The thread sees the flag after at most one more round and its 10 ms sleep. The join keeps
    // the members alive until then, and destroying a thread that is still joinable would end the
    // program.
    ~Broadcaster()
    {
        stop_ = true;
        thread_.join();
    }

private:
    // Must stay declared before thread_: members are initialised in declaration order, and the
    // thread reads this flag as soon as it starts.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class StatusReception : public ::testing::Test {
protected:
    static constexpr uint16_t kStatusPort = 6516;

    void SetUp() override
    {
        TestReceiverSetup setup = EmulatorRig::DefaultSetup();
        setup.statusPort = kStatusPort;
        rig = std::make_unique<EmulatorRig>(setup);
        std::string error;
        ASSERT_TRUE(rig->Start(&error)) << error;
        // The baseline for every test here: the status buffer holds no marker after Start. The
        // marker is set only afterwards, so a 0x0A in the buffer can only have come from a report
        // sent later.
        ASSERT_EQ(rig->receiver->StatusBuffer()[kMarkerOffset], 0);
        SetMarker(*rig, 0x0A);

        // Another receiver of the same model and MAC on another loopback address.
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = rig->device->Mac();
        config.typeCode = rig->device->TypeCode();
        // The foreign receiver gets no request ports, as the tests use it only to send reports.
        // Its marker 0xF0 would show up in the status buffer if one of them were decoded.
        foreign = std::make_unique<emulator::EmulatedReceiver>(config, std::make_unique<emulator::TestPersonality>(
                                                                           emulator::TestPersonalityOptions{.ports = {}}));
        foreign->WithPersonality<emulator::TestPersonality>(
            [](emulator::TestPersonality& p) { p.SetReportBytes(kMarkerOffset, {0xF0}); });
        ASSERT_TRUE(foreign->Start(&error)) << error;
    }

    std::unique_ptr<EmulatorRig> rig;
    std::unique_ptr<emulator::EmulatedReceiver> foreign;
};

// Reports have to keep coming while PollStatus listens, because those queued before the poll are
// dropped. A single send ahead of the call would therefore prove nothing about the sender's
// address.
TEST_F(StatusReception, ReportsFromAnotherAddressAreRejected)
{
    {
        Broadcaster others({foreign.get()}, rig->address, kStatusPort);
        EXPECT_FALSE(rig->receiver->PollStatus());
    }
    EXPECT_EQ(rig->receiver->StatusBuffer()[kMarkerOffset], 0);
    {
        // The foreign receiver sends first in every round, so a poll that gave up at the first
        // stranger, or took its report, would fail here.
        Broadcaster both({foreign.get(), rig->device.get()}, rig->address, kStatusPort);
        EXPECT_TRUE(rig->receiver->PollStatus());
    }
    EXPECT_EQ(rig->receiver->StatusBuffer()[kMarkerOffset], 0x0A);
}

TEST_F(StatusReception, ReportsQueuedBeforeThePollAreDrainedNotDecoded)
{
    // These come from the right address with the right content, so being early is the one reason
    // left to drop them.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig->device->SendStatusReport(rig->address, kStatusPort));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(rig->receiver->PollStatus());
    EXPECT_EQ(rig->receiver->StatusBuffer()[kMarkerOffset], 0);
}

// Listening is one wait for the rest of the window, which the report ends: the thread sleeps
// through a silent window instead of waking over and over, and takes a report as it comes.
TEST_F(StatusReception, ListeningIsOneWaitThatTheReportEnds)
{
    ExchangeTiming timing = testsupport::ShortTiming();
    timing.statusWindow = 600ms;
    rig->receiver->SetTiming(timing);
    // Counts how often the calling thread gave up the processor to wait. RUSAGE_THREAD covers this
    // thread alone, so PollStatus has to run on it and not on a helper.
    auto voluntarySwitches = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    };

    const long silentBefore = voluntarySwitches();
    EXPECT_FALSE(rig->receiver->PollStatus());
    // Waking every 10 ms through the 600 ms window would make about 60 switches; one long wait
    // stays far below 20.
    EXPECT_LT(voluntarySwitches() - silentBefore, 20) << "the silent window woke the thread again and again";

    std::thread late([&] {
        std::this_thread::sleep_for(150ms);
        rig->device->SendStatusReport(rig->address, kStatusPort);
    });
    // The clock starts after the helper thread, whose 150 ms may already be running, hence the
    // lower bound of 140 ms. The upper bound of 450 ms lies well below the 600 ms window, so
    // passing it means the report ended the wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(rig->receiver->PollStatus());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    late.join();
    EXPECT_GE(elapsed, 140ms);
    EXPECT_LT(elapsed, 450ms);
    EXPECT_EQ(rig->receiver->StatusBuffer()[kMarkerOffset], 0x0A);
}

// Takes new network settings on channel 2, as the families do: bytes 0-3 carry the new address;
// the echo leaves from the old one.
class MovingPersonality : public emulator::TestPersonality {
public:
    using TestPersonality::TestPersonality;
    // The address is read with the most significant byte first: 7F 00 00 05 gives 0x7F000005, or
    // 127.0.0.5. The first three bytes are widened before the shift, since a byte of 0x80 or more
    // shifted by 24 would not fit an int. The base class then answers as usual.
    std::optional<Bytes> Handle(emulator::EmulatedReceiver& receiver, const emulator::Request& request) override
    {
        if (request.port == kSettingsPort)
            receiver.MoveTo(uint32_t{request.bytes[0]} << 24 | uint32_t{request.bytes[1]} << 16 |
                            uint32_t{request.bytes[2]} << 8 | request.bytes[3]);
        return TestPersonality::Handle(receiver, request);
    }
    // Two names for one path: the sender picks the channel, while the emulator sees the port. They
    // must match the channel table of the receiver's setup.
    static constexpr int kSettingsChannel = 2;
    static constexpr uint16_t kSettingsPort = 6531;
};

TEST(OpenDevice, ReopeningOnThePendingAddressReachesTheMovedReceiver)
{
    TestReceiverSetup setup = EmulatorRig::DefaultSetup();
    // The settings port has to be listed along with the usual ones, or the emulator would not
    // listen for the message that moves it.
    EmulatorRig rig(setup, std::make_unique<MovingPersonality>(emulator::TestPersonalityOptions{
                               .ports = {kCommandPort, MovingPersonality::kSettingsPort, emulator::kStatusRequestPort}}));
    std::string error;
    ASSERT_TRUE(rig.Start(&error)) << error;
    const uint32_t moved = testsupport::NextLoopbackAddress();
    Bytes settings(46, 0);
    // The shifts are 24, 16, 8 and 0, the reverse of what Handle does. The bytes go in before the
    // message is signed.
    for (int i = 0; i < 4; ++i) settings[static_cast<size_t>(i)] = static_cast<uint8_t>(moved >> (24 - 8 * i));
    SignCommandMessage(rig.device->AuthContext(), settings.data(), settings.size());
    // The new address is only pending at this point, so the command that follows still goes to the
    // old one.
    ASSERT_TRUE(rig.receiver->SetParam(RECEIVER_IP, net::FormatIPv4(moved)));

    ASSERT_TRUE(rig.receiver->SendCommand(MovingPersonality::kSettingsChannel, settings.data(), 46));
    EXPECT_FALSE(rig.receiver->CheckConnection(50)) << "the receiver left the old address";
    int code = -1;
    // The final true makes the sockets open on the pending address. The code starts at -1, so the
    // 0 checked next was written by this call.
    ASSERT_TRUE(rig.receiver->OpenSockets(100, code, true));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(rig.receiver->CheckConnection(100));
    EXPECT_EQ(rig.device->Address(), moved);
}

TEST(OpenDevice, AnAddressTextThatIsNoAddressOpensNothing)
{
    for (const char* text : {"0", "1.2.3", "255.255.255.255", "0.0.0.0", "127.0.0.256", ""}) {
        SCOPED_TRACE(text);
        TestReceiverSetup setup = EmulatorRig::DefaultSetup();
        setup.address = text;
        setup.statusPort = 6516;
        testsupport::TestReceiver receiver(setup);
        int error = -1;
        EXPECT_FALSE(receiver.OpenDevice(100, error));
        EXPECT_EQ(error, 3);
        EXPECT_FALSE(receiver.SocketsOpen());
    }
}

TEST(OpenDevice, AChannelWithoutASocketAnswersFalse)
{
    EmulatorRig rig;
    std::string error;
    ASSERT_TRUE(rig.Start(&error)) << error;
    const Bytes command = rig.SignedCommand(kCommandLength);
    Bytes reply(kCommandLength);
    for (int channel : {testsupport::kNoSocketChannel, -1, 9}) {
        SCOPED_TRACE(channel);
        EXPECT_FALSE(rig.receiver->SendCommand(channel, command.data(), kCommandLength));
        EXPECT_FALSE(rig.receiver->QueryCommand(channel, command.data(), reply.data(), kCommandLength, 0));
    }
    // After closing, even the channel that worked before answers false, and so does a status
    // request.
    rig.receiver->CloseDevice();
    EXPECT_FALSE(rig.receiver->SendCommand(kCommandChannel, command.data(), kCommandLength));
    std::array<uint8_t, kStatusBufferSize> buffer{};
    EXPECT_FALSE(rig.receiver->RequestStatus(buffer.data(), 100));
    // Counted since the rig started, so a zero also shows that Start itself sends nothing to these
    // two ports.
    EXPECT_EQ(rig.device->ReceivedCount(kCommandPort), 0);
    EXPECT_EQ(rig.device->ReceivedCount(emulator::kStatusRequestPort), 0);
}

}  // namespace
