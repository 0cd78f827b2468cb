// The K700 transport against the emulator: which datagram answers an opcode, the tries, and the
// channel's port.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/k700/K700Rig.h"

namespace {

using namespace std::chrono_literals;
using emulator::Decoy;
using emulator::Faults;
using k700test::K700Console;
using k700test::K700Host;

constexpr int kRequestLength = 28;  // a signed request with a 4-byte body
// A code outside the catalogue: the emulated receiver takes it for nothing in particular and
// echoes it, whatever its length, as any other signed message.
constexpr uint16_t kPlainOpcode = 0x8010;

std::vector<uint8_t> SignedRequest()
{
    K700Command command(kPlainOpcode, kRequestLength);
    command.Body()[0] = 0xA5;
    command.Sign(k700test::HostContext(), 0x0321);
    return std::vector<uint8_t>(command.Bytes().begin(), command.Bytes().end());
}

// Waits for the host to have seen `count` datagrams, then answers how many it saw.
int SendsSeen(const K700Host& host, int count)
{
    if (count > 0) host.device->WaitForReceived(host.commandPort, count, 1s);
    std::this_thread::sleep_for(20ms);  // room for a send too many to show up
    return host.Received();
}

TEST(K700Transport, EchoIsMatchedByItsOpcode)
{
    enum class Kind { Send, Query, QueryAnyLength, Status };
    struct Case {
        const char* name;
        Kind kind;
        Faults faults;
        bool answered;
        int sends;
        int receivedLength;  // the length QueryCommand reports
    };
    const Case cases[] = {
        {"echo", Kind::Send, {}, true, 1, -1},
        {"echo on the third try", Kind::Send, {.dropFirst = 2}, true, 3, -1},
        {"a 1-byte datagram first", Kind::Send, {.decoys = {Decoy::Runt}}, true, 1, -1},
        {"another opcode first", Kind::Send, {.decoys = {Decoy::OtherCode, Decoy::Runt}}, true, 1, -1},
        {"an echo of another length still echoes the opcode", Kind::Send, {.lengthDelta = -20}, true, 1, -1},
        {"silence", Kind::Send, {.silent = true}, false, 4, -1},
        {"query", Kind::Query, {}, true, 1, kRequestLength},
        {"query: another length first", Kind::Query, {.decoys = {Decoy::OtherLength}}, true, 1, kRequestLength},
        {"query: another opcode first", Kind::Query, {.decoys = {Decoy::OtherCode}}, true, 1, kRequestLength},
        {"query: only other lengths", Kind::Query, {.lengthDelta = 1}, false, 4, -1},
        {"query of any length", Kind::QueryAnyLength, {.lengthDelta = 7}, true, 1, kRequestLength + 7},
        {"query of any length: a 1-byte datagram is none", Kind::QueryAnyLength, {.lengthDelta = 1 - kRequestLength},
         false, 4, -1},
        {"status", Kind::Status, {}, true, 1, -1},
        {"status: another opcode first", Kind::Status, {.decoys = {Decoy::OtherCode, Decoy::Runt}}, true, 1, -1},
    };
    const std::vector<uint8_t> request = SignedRequest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        K700Host host;
        K700Console console(host);
        ASSERT_TRUE(console.opened);
        host.SetFaults(c.faults);
        std::vector<uint8_t> reply(kStatusBufferSize, 0);
        int received = -2;
        bool answered = false;
        switch (c.kind) {
        case Kind::Send: answered = console.receiver->SendCommand(0, request.data(), kRequestLength); break;
        case Kind::Query:
            answered = console.receiver->QueryCommand(0, request.data(), reply.data(), kRequestLength,
                                                      kRequestLength, &received);
            break;
        case Kind::QueryAnyLength:
            answered = console.receiver->QueryCommand(0, request.data(), reply.data(), kRequestLength, 0, &received);
            break;
        case Kind::Status:
            K700AuthContext.Set(k700test::HostContext());
            answered = console.receiver->RequestStatus(reply.data(), 200);
            break;
        }
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(SendsSeen(host, c.sends), c.sends);
        if (c.kind == Kind::Status) {
            // The report is the status opcode's answer.
            EXPECT_EQ(reply[0] << 8 | reply[1], static_cast<int>(K700Opcode::GetStatus));
            continue;
        }
        // Every try sends the same bytes.
        for (const emulator::LoggedDatagram& sent : host.device->Received(host.commandPort))
            EXPECT_EQ(sent.bytes, request);
        if (c.kind != Kind::Send) {
            EXPECT_EQ(received, c.receivedLength);
            if (answered) {
                EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + kRequestLength), request);
            }
        }
    }
}

// The second copy of an answer that came twice waits on the socket; the next exchange with the
// same opcode must not take it for its own answer: to a receiver gone silent it fails after its
// tries, a send as well as a query.
TEST(K700Transport, StaleDuplicateIsNotTaken)
{
    for (const bool query : {false, true}) {
        SCOPED_TRACE(query ? "query" : "send");
        K700Host host;
        K700Console console(host);
        ASSERT_TRUE(console.opened);
        const std::vector<uint8_t> request = SignedRequest();
        std::vector<uint8_t> reply(kStatusBufferSize, 0);
        auto exchange = [&] {
            return query ? console.receiver->QueryCommand(0, request.data(), reply.data(), kRequestLength,
                                                          kRequestLength)
                         : console.receiver->SendCommand(0, request.data(), kRequestLength);
        };
        host.SetFaults({.duplicate = true});
        ASSERT_TRUE(exchange());
        host.SetFaults({.silent = true});
        EXPECT_FALSE(exchange());
        EXPECT_EQ(SendsSeen(host, 5), 5);
    }
}

// COMMAND_PORT is an unsigned 16-bit port, also above 32767, pending or current, whatever the
// channel asked for; the receiver is reached on it.
TEST(K700Transport, CommandPortAbove32767)
{
    emulator::K700State state;
    state.commandPort = 40000;
    K700Host host(R_K700VS2CA, state);
    ASSERT_TRUE(host.started);
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    EXPECT_EQ(console.receiver->GetCommandPortCount(), 1);
    EXPECT_EQ(console.receiver->GetCommandPort(0, false), 40000);
    EXPECT_EQ(console.receiver->GetCommandPort(5, false), 40000);
    ASSERT_TRUE(console.receiver->SetParam(COMMAND_PORT, "50001"));
    EXPECT_EQ(console.receiver->GetCommandPort(0, true), 50001);
    EXPECT_EQ(console.receiver->GetCommandPort(0, false), 40000);
    const std::vector<uint8_t> request = SignedRequest();
    EXPECT_TRUE(console.receiver->SendCommand(0, request.data(), kRequestLength));
    EXPECT_TRUE(console.receiver->CheckConnection(200));
}

TEST(K700Transport, NothingIsSentWhileTheSocketsAreClosed)
{
    K700Host host;
    K700Console console(host);
    ASSERT_TRUE(console.opened);
    console.receiver->CloseDevice();
    const std::vector<uint8_t> request = SignedRequest();
    std::vector<uint8_t> reply(kStatusBufferSize);
    EXPECT_FALSE(console.receiver->SendCommand(0, request.data(), kRequestLength));
    EXPECT_FALSE(console.receiver->QueryCommand(0, request.data(), reply.data(), kRequestLength, 0));
    EXPECT_FALSE(console.receiver->RequestStatus(reply.data(), 200));
    EXPECT_EQ(SendsSeen(host, 0), 0);
}

}  // namespace
