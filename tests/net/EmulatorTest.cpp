// The receiver emulator seen from a plain UDP socket: what it answers, what it refuses, its
// fault knobs per port, and the receiver-emulator program.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

#include "core/ReceiverModel.h"
#include "k700/K700Command.h"
#include "k700/K700ModelTable.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/K700Personality.h"
#include "tests/emulator/TestPersonality.h"
#include "tests/support/Loopback.h"

// Plays a plain UDP peer against the receiver emulator, first as an object inside the test and
// then as a spawned program. Client sends one datagram and waits for a matching answer, while
// Context and Signed build commands under a chosen MAC and password. The fixture starts a fresh
// emulator for each of its tests, which compare the answer on the socket with the emulator's own
// log. The program tests write a password file, spawn the binary, ask until it answers, then stop
// it with SIGTERM and reap it. POSIX leaves the declaration of environ, handed to the spawned
// program, to its user.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using emulator::Bytes;

constexpr uint16_t kCommandPort = 6519;
constexpr std::array<uint8_t, 6> kMac = {0x02, 0x51, 0x73, 0x12, 0x34, 0x56};

CommandAuthContext Context(const std::array<uint8_t, 6>& mac, const std::string& password)
{
    CommandAuthContext context;
    context.mac = mac;
    SetContextPassword(context, password);
    return context;
}

// A command of the given total length: the filler goes in first and signing then writes the nonce
// and tag over its end. In a 26-byte command offset 0 is still body, offset 4 is nonce and offset
// 25 is tag.
Bytes Signed(const CommandAuthContext& context, size_t length)
{
    Bytes command(length, 0x33);
    SignCommandMessage(context, command.data(), command.size());
    return command;
}

// A client socket on a loopback address of its own, talking to one port of the receiver.
struct Client {
    Client(uint32_t receiver, uint16_t port)
    {
        // Port 0 lets the system pick a free port, and connecting limits what the socket receives
        // to that one receiver port. A constructor cannot use ASSERT, so a failure here is
        // recorded and the test runs on.
        EXPECT_TRUE(socket.Open() && socket.Bind(testsupport::NextLoopbackAddress(), 0) &&
                    socket.Connect(receiver, port));
    }
    // The answer to the datagram, or nothing within the wait: the first datagram that comes, or,
    // for an echo, the first that repeats this datagram (a late echo of an earlier question is not
    // this one's answer).
    std::optional<Bytes> Ask(const Bytes& datagram, std::chrono::milliseconds wait = 100ms)
    {
        return Exchange(datagram, wait, [](const Bytes&) { return true; });
    }
    std::optional<Bytes> AskForEcho(const Bytes& datagram, std::chrono::milliseconds wait = 100ms)
    {
        return Exchange(datagram, wait, [&datagram](const Bytes& answer) { return answer == datagram; });
    }

private:
    // Sends once and reads until `own` accepts a datagram. Answers it turns down are dropped
    // without extending the wait; a failed send, a socket error or a timeout gives nullopt.
    template <class Own>
    std::optional<Bytes> Exchange(const Bytes& datagram, std::chrono::milliseconds wait, Own own)
    {
        // Has to come before the send: it throws away answers left over from earlier questions,
        // and after the send it could throw away this one's.
        socket.Drain();
        if (socket.Send(datagram.data(), datagram.size()) != static_cast<long>(datagram.size())) return std::nullopt;
        // One deadline serves the whole exchange. With a wait of 100 ms, a foreign datagram after
        // 60 ms leaves 40 ms for the right one.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || socket.WaitReadable(left) != net::WaitResult::Readable) return std::nullopt;
            Bytes answer(2048);
            const long received = socket.Receive(answer.data(), answer.size());
            // Only a negative count is a failure; an empty datagram is a valid answer of size 0.
            if (received < 0) return std::nullopt;
            // Cut to what arrived, so that comparing with == checks the length as well as the
            // bytes.
            answer.resize(static_cast<size_t>(received));
            if (own(answer)) return answer;
        }
    }

public:
    net::UdpSocket socket;
};

class Emulator : public ::testing::Test {
protected:
    // Runs before each test, so log entries and faults do not carry over from one to the next. The
    // report is set to 130 bytes with the MAC at offset 4, which the report test relies on. If the
    // start fails, the ASSERT keeps the test body from running.
    void SetUp() override
    {
        emulator::ReceiverConfig config;
        config.address = testsupport::NextLoopbackAddress();
        config.mac = kMac;
        config.password = "secret";
        config.typeCode = 0x61;
        device = std::make_unique<emulator::EmulatedReceiver>(
            config, std::make_unique<emulator::TestPersonality>(emulator::TestPersonalityOptions{
                        .ports = {emulator::kStatusRequestPort, kCommandPort}, .reportLength = 130, .macOffset = 4}));
        std::string error;
        ASSERT_TRUE(device->Start(&error)) << error;
    }

    std::unique_ptr<emulator::EmulatedReceiver> device;
};

// Each refused case differs from a valid command in one respect, so an echo would show which check
// is not made. A refusal is silence on the socket, which costs the full 100 ms wait.
TEST_F(Emulator, EchoesOnlyCommandsSignedUnderItsOwnMacAndPassword)
{
    const CommandAuthContext own = Context(kMac, "secret");
    // Flips one bit after signing, so the tag no longer fits the message. XOR changes the byte
    // whatever value it had.
    auto changed = [&](size_t at) {
        Bytes command = Signed(own, 26);
        command[at] ^= 0x01;
        return command;
    };
    struct Case {
        const char* name;
        Bytes command;
        bool echoed;
    };
    const Case cases[] = {
        {"signed under its MAC and password", Signed(own, 26), true},
        {"signed, 1500 bytes", Signed(own, 1500), true},
        {"a body byte changed", changed(0), false},
        {"the nonce changed", changed(4), false},
        {"the tag changed", changed(25), false},
        {"another password", Signed(Context(kMac, "secreT"), 26), false},
        {"another MAC", Signed(Context({0x02, 0x51, 0x73, 0x12, 0x34, 0x57}, "secret"), 26), false},
        {"shorter than nonce and tag", Bytes(21, 0x33), false},
        {"the status request on a command port", Bytes(emulator::kStatusRequest.begin(), emulator::kStatusRequest.end()),
         false},
    };
    Client client(device->Address(), kCommandPort);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves this case's datagram as the only one in the log, which the size check below
        // counts on.
        device->ClearLog();
        const std::optional<Bytes> answer = client.Ask(c.command);
        EXPECT_EQ(answer.has_value(), c.echoed);
        if (answer) {
            EXPECT_EQ(*answer, c.command);
        }
        const auto log = device->Received(kCommandPort);
        // A refused command is logged too, with accepted false. That tells a refusal from a
        // datagram that never arrived, which would look the same on the socket.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].accepted, c.echoed);
        EXPECT_EQ(log[0].bytes, c.command);
    }
}

TEST_F(Emulator, AnswersTheStatusRequestWithItsReport)
{
    Client client(device->Address(), emulator::kStatusRequestPort);
    const std::optional<Bytes> report = client.Ask(Bytes(emulator::kStatusRequest.begin(), emulator::kStatusRequest.end()));
    ASSERT_TRUE(report);
    // Stops the test on a short report, before the fixed offsets below are read.
    ASSERT_EQ(report->size(), 130u);
    // With macOffset 4 the six MAC bytes lie at offsets 4 to 9; the type code is at offset 32.
    EXPECT_TRUE(std::equal(kMac.begin(), kMac.end(), report->begin() + 4));
    EXPECT_EQ((*report)[32], 0x61);
    EXPECT_FALSE(client.Ask({'G', 'G', 'H', 'H', 'I'})) << "five bytes are no status request";
}

// Faults set for a port replace the receiver-wide ones and are not merged with them: were they
// merged, the command port would be silent too. Instead it answers with 26 - 2 = 24 bytes, while
// the status port, without faults of its own, stays silent.
TEST_F(Emulator, FaultsOfAPortOverrideTheReceivers)
{
    device->SetFaults(emulator::Faults{.silent = true});
    device->SetFaults(kCommandPort, emulator::Faults{.lengthDelta = -2});
    Client command(device->Address(), kCommandPort);
    Client status(device->Address(), emulator::kStatusRequestPort);
    const Bytes signedCommand = Signed(Context(kMac, "secret"), 26);
    // Ask and not AskForEcho, because a shortened echo does not equal the command sent.
    const std::optional<Bytes> answer = command.Ask(signedCommand);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), 24u);
    EXPECT_FALSE(status.Ask(Bytes(emulator::kStatusRequest.begin(), emulator::kStatusRequest.end())));

    // Clears both levels. If the port's faults stayed, the next answer would be 24 bytes long; if
    // the receiver-wide ones stayed, there would be none.
    device->ClearFaults();
    // The program's first check of a tag can be slow in a sanitizer build on a busy machine.
    EXPECT_EQ(command.Ask(signedCommand, 2s), signedCommand);
}

// The program as a person starts it, here answering 120 ms late, stopped by SIGTERM.
TEST(ReceiverEmulatorProgram, ServesUntilTerminated)
{
    const uint32_t address = testsupport::NextLoopbackAddress();
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string passwordFile = ::testing::TempDir() + "emulator-password-" + std::to_string(getpid());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts. The line break is not part of the password: the command below is signed with
    // "letmein" alone.
    std::ofstream(passwordFile) << "letmein\n";
    const std::string addressText = net::FormatIPv4(address);
    const char* argv[] = {RECEIVER_EMULATOR_PROGRAM, "--address", addressText.c_str(), "--mac", "02:51:73:aa:bb:cc",
                          "--password-file", passwordFile.c_str(), "--type-code", "0x44", "--ports", "8209,6519",
                          "--option", "report-length=180", "--late", "120", nullptr};
    pid_t pid = 0;
    // Ends the test if the spawn fails: pid could still be 0, and kill with pid 0 signals the
    // test's own process group.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);

    Client status(address, emulator::kStatusRequestPort);
    std::optional<Bytes> report;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The program may not be listening yet, so the request is repeated for up to 5 s. A closed
    // port can end Ask at once with an error, and the pause keeps the loop from spinning.
    while (!report && std::chrono::steady_clock::now() < deadline) {
        report = status.Ask(Bytes(emulator::kStatusRequest.begin(), emulator::kStatusRequest.end()), 1s);
        if (!report) std::this_thread::sleep_for(20ms);
    }
    // Removed before the assertion, so a program that does not answer leaves no password file
    // behind.
    std::remove(passwordFile.c_str());
    ASSERT_TRUE(report);
    const auto asking = std::chrono::steady_clock::now();
    EXPECT_TRUE(status.Ask(Bytes(emulator::kStatusRequest.begin(), emulator::kStatusRequest.end()), 1s));
    EXPECT_GE(std::chrono::steady_clock::now() - asking, 120ms) << "the answer was not late";
    EXPECT_EQ(report->size(), 180u);
    EXPECT_EQ((*report)[32], 0x44);
    // In this run the MAC lies at offsets 34 to 39, and its first and last bytes are checked.
    EXPECT_EQ((*report)[34], 0x02);
    EXPECT_EQ((*report)[39], 0xcc);
    Client command(address, kCommandPort);
    const std::array<uint8_t, 6> mac = {0x02, 0x51, 0x73, 0xaa, 0xbb, 0xcc};
    const Bytes signedCommand = Signed(Context(mac, "letmein"), 46);
    // The program's first check of a tag can be slow in a sanitizer build on a busy machine.
    EXPECT_EQ(command.Ask(signedCommand, 2s), signedCommand);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int exitStatus = 0;
    ASSERT_EQ(waitpid(pid, &exitStatus, 0), pid);
    // A normal exit with status 0 means the program caught SIGTERM and ended by itself; dying from
    // the signal would make WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
}

// The program plays a K700 with the IP remap form of the model its type code names: the long
// write (442 bytes) of the models whose rules carry ports and gateways is taken and echoed, the
// short one (282 bytes) of every other model; the other form gets silence.
TEST(ReceiverEmulatorProgram, K700TakesTheRemapFormOfItsModel)
{
    constexpr size_t kShortRemap = 282;
    constexpr size_t kLongRemap = 442;
    const std::pair<int, size_t> cases[] = {{R_K700M, kLongRemap}, {R_K700MCA, kLongRemap}, {R_K700S2, kShortRemap}};
    const std::string passwordFile = ::testing::TempDir() + "emulator-k700-password-" + std::to_string(getpid());
    std::ofstream(passwordFile) << "letmein\n";
    for (const auto& [model, form] : cases) {
        const k700::ModelInfo* info = k700::FindModel(model);
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->className);
        const uint32_t address = testsupport::NextLoopbackAddress();
        const std::string addressText = net::FormatIPv4(address);
        // Passed in decimal here and as 0x44 in the test above, so the program has to read both
        // notations.
        const std::string typeCode = std::to_string(info->typeCode);
        const char* argv[] = {RECEIVER_EMULATOR_PROGRAM, "--address", addressText.c_str(), "--mac", "02:51:73:aa:bb:cd",
                              "--password-file", passwordFile.c_str(), "--personality", "k700", "--type-code",
                              typeCode.c_str(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);

        const CommandAuthContext context = Context({0x02, 0x51, 0x73, 0xaa, 0xbb, 0xcd}, "letmein");
        // Builds and signs a new write at each call. The body keeps what K700Command gave it, so
        // the two forms differ here by their length.
        auto remapWrite = [&](size_t size) {
            K700Command write(K700Opcode::WriteIpRemap, size);
            write.Sign(context);
            return Bytes(write.Bytes().begin(), write.Bytes().end());
        };
        Client command(address, emulator::K700State::kDefaultCommandPort);
        // Signed once and sent unchanged at each try, so a late echo of an earlier try counts as
        // well.
        const Bytes taken = remapWrite(form);
        std::optional<Bytes> echo;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!echo && std::chrono::steady_clock::now() < deadline) echo = command.AskForEcho(taken);
        // EXPECT lets a failed case go on to the kill and waitpid below, so the program is stopped
        // all the same.
        EXPECT_EQ(echo, taken);
        // Each write carries a nonce of its own: a late echo of the first form's tries is not taken.
        EXPECT_EQ(command.AskForEcho(remapWrite(form == kLongRemap ? kShortRemap : kLongRemap), 200ms), std::nullopt);

        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int exitStatus = 0;
        ASSERT_EQ(waitpid(pid, &exitStatus, 0), pid);
    }
    // One file serves the three programs, so it goes only after the last of them has ended.
    std::remove(passwordFile.c_str());
}

}  // namespace
