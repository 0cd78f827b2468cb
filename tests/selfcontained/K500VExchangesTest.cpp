// The K500V and K500VCA against the emulator: found by the address probe, logged in to and polled;
// what their status request and login accept, and the status they take unasked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/CommandAuth.h"
#include "selfcontained/ReceiverK500V.h"
#include "selfcontained/ReceiverK500VCA.h"
#include "tests/selfcontained/K500VRig.h"

namespace {

using emulator::K500VPersonality;
using emulator::kStatusRequestPort;
using k500vtest::Console;
using k500vtest::Host;
using k500vtest::kK500VCACode;
using k500vtest::kK500VCode;

constexpr int kTries = 4;

bool SameCredentials(const CommandAuthContext& a, const CommandAuthContext& b)
{
    return a.mac == b.mac && a.password == b.password;
}

CommandAuthContext Credentials(const char* password)
{
    CommandAuthContext context;
    EXPECT_TRUE(SetContextMac(context, k500vtest::kMacText));
    SetContextPassword(context, password);
    return context;
}

// Each twin is found, logs in under its own context (the other twin's stays as it was) and polls
// its live status.
TEST(K500VExchanges, EachTwinIsFoundLoggedInToAndPolled)
{
    struct Twin {
        uint8_t code;
        SharedAuthContext& own;
        SharedAuthContext& other;
        const char* model;
    };
    for (const Twin& t : {Twin{kK500VCode, K500VAuthContext, K500VCAAuthContext, "26"},
                          Twin{kK500VCACode, K500VCAAuthContext, K500VAuthContext, "27"}}) {
        SCOPED_TRACE(t.model);
        const CommandAuthContext otherBefore = Credentials("other");
        t.other.Set(otherBefore);
        Host host(t.code);
        ASSERT_TRUE(host.started);
        Console console(host);
        ASSERT_NE(console.receiver, nullptr);
        EXPECT_TRUE(console.opened);
        EXPECT_TRUE(console.loggedIn);
        EXPECT_EQ(host.Received(K500VPersonality::kContentPort), 1);
        EXPECT_TRUE(SameCredentials(t.own.Get(), Credentials("secret")));
        EXPECT_TRUE(SameCredentials(t.other.Get(), otherBefore));

        EXPECT_TRUE(console.receiver->CheckConnection(200));
        ASSERT_TRUE(console.receiver->PollStatus());
        console.receiver->DecodeStatus();
        EXPECT_EQ(console.Current(DEVICE_TYPE), t.model);
        EXPECT_EQ(console.Current(SIGNAL_LOCK), "1");
        EXPECT_EQ(console.Current(SIGNAL_STRENGTH_AS_DBM), "-50");
        EXPECT_EQ(console.Current(CARRIER_TO_NOISE), "8.700000");
        EXPECT_EQ(console.Current(LBAND_FREQUENCY), "1234");
        EXPECT_EQ(console.Current(BROADCAST_STATUS_PORT), "6516");
        EXPECT_FALSE(console.Current(STATUS_TIMESTAMP).empty());

        console.receiver->ForgetLogin();
        EXPECT_TRUE(SameCredentials(t.own.Get(), CommandAuthContext()));
        EXPECT_TRUE(SameCredentials(t.other.Get(), otherBefore));
        t.other.Clear();
    }
}

// Only a 136-byte report of this receiver (its MAC, its type code) answers the status request;
// each wrong one costs a try.
TEST(K500VExchanges, StatusRequestTakesOnlyTheReceiversOwnReport)
{
    struct Case {
        const char* what;
        void (*spoil)(emulator::EmulatedReceiver&);
    };
    const Case cases[] = {
        {"135 bytes", [](emulator::EmulatedReceiver& d) { d.SetFaults(kStatusRequestPort, {.lengthDelta = -1}); }},
        {"137 bytes", [](emulator::EmulatedReceiver& d) { d.SetFaults(kStatusRequestPort, {.lengthDelta = 1}); }},
        {"another MAC", [](emulator::EmulatedReceiver& d) { d.SetMac({0x02, 0x51, 0x73, 0x0a, 0xbc, 0x5f}); }},
        {"the other twin's code", [](emulator::EmulatedReceiver& d) { d.SetTypeCode(kK500VCACode); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host(kK500VCode);
        Console console(host);
        ASSERT_TRUE(console.opened);
        c.spoil(*host.device);
        host.device->ClearLog();
        EXPECT_FALSE(console.receiver->CheckConnection(100));
        EXPECT_EQ(host.Received(kStatusRequestPort), kTries);
    }
}

// Any 128-byte answer proves the password; 127 bytes do not. The first 8 characters of a longer
// password sign, and a wrong password gets no answer.
TEST(K500VExchanges, LoginNeedsA128ByteAnswer)
{
    struct Case {
        const char* what;
        const char* password;
        int lengthDelta;
        bool loggedIn;
    };
    for (const Case& c : {Case{"ten characters sign as eight", "secret9876", 0, true},
                          Case{"wrong password", "secreT", 0, false},
                          Case{"127 bytes", "secret98", -1, false},
                          Case{"129 bytes", "secret98", 1, false}}) {
        SCOPED_TRACE(c.what);
        Host host(kK500VCACode, {}, "secret98");
        Console console(host, "secret98");
        ASSERT_TRUE(console.loggedIn);
        host.device->SetFaults(K500VPersonality::kContentPort, {.lengthDelta = c.lengthDelta});
        EXPECT_EQ(console.receiver->Login(c.password), c.loggedIn);
        EXPECT_EQ(host.Received(K500VPersonality::kContentPort), 1 + (c.loggedIn ? 1 : kTries));
        // A failed login leaves no password behind.
        EXPECT_TRUE(SameCredentials(K500VCAAuthContext.Get(),
                                    c.loggedIn ? Credentials("secret98") : CommandAuthContext()));
    }
}

// A receiver made from a datagram that did not identify it has no MAC: the login sends nothing
// and no report is its own.
TEST(K500VExchanges, WithoutAMacNothingIsAccepted)
{
    Host host(kK500VCode);
    ReceiverK500V receiver(std::vector<uint8_t>(40, 0));
    receiver.SetTiming(testsupport::ShortTiming());
    ASSERT_TRUE(receiver.SetCurrentParam(RECEIVER_IP, host.AddressText()));
    int error = 0;
    ASSERT_TRUE(receiver.OpenDevice(100, error));
    host.device->ClearLog();
    EXPECT_FALSE(receiver.Login("secret"));
    EXPECT_EQ(host.Received(K500VPersonality::kContentPort), 0);
    EXPECT_FALSE(receiver.CheckConnection(100));
    EXPECT_EQ(host.Received(kStatusRequestPort), kTries);
    receiver.CloseDevice();
}

// A receiver that listens for its status takes a report sent unasked from its pending address
// (a network change staged), and none from another address.
TEST(K500VExchanges, UnaskedReportFromThePendingAddress)
{
    const uint32_t console = testsupport::NextLoopbackAddress();
    emulator::K500VState own;
    own.statusTo = console;
    own.statusEvery = std::chrono::milliseconds(50);
    Host host(kK500VCode, own);
    const std::vector<uint8_t> report = k500vtest::Report(kK500VCode, {familytest::W(132, 6516)});
    ReceiverK500V receiver(report);
    receiver.SetTiming(testsupport::ShortTiming());
    receiver.SetStatusBindAddress(console);
    ASSERT_TRUE(receiver.SetCurrentParam(RECEIVER_IP, testsupport::NextLoopbackText()));
    ASSERT_TRUE(receiver.SetCurrentParam(BROADCAST_STATUS_PORT, "6516"));
    int error = 0;
    ASSERT_TRUE(receiver.OpenDevice(100, error, true));
    EXPECT_FALSE(receiver.PollStatus());

    ASSERT_TRUE(receiver.SetParam(RECEIVER_IP, host.AddressText()));
    EXPECT_TRUE(receiver.PollStatus());
    receiver.DecodeStatus();
    EXPECT_EQ(receiver.GetParam(SIGNAL_STRENGTH_AS_DBM, false)->Text(), "-50");
    receiver.CloseDevice();
}

}  // namespace
