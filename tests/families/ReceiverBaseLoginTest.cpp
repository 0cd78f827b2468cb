/*
 * Checks what logging in, forgetting a login and changing the password do to the login context
 * when the receiver gives no answer. The tests that count datagrams bind a silent socket on the
 * model's loopback address first, then make the call and read what has queued up there.
 * FamilyAuthContext is shared by all of them, so a test fills it beforehand to see whether it is
 * wiped or kept, and the fixture clears it afterwards.
 */
#include <gtest/gtest.h>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "families/SignedFamily.h"
#include "platform/net/UdpSocket.h"
#include "tests/families/TestModel.h"
#include "tests/support/Loopback.h"

namespace {

using familytest::MakeReport;
using familytest::TestModel;

// Shortens only the waits, so that unanswered exchanges end quickly. The number of tries is not
// set here, and the tests that expect 4 datagrams depend on it.
ExchangeTiming ShortTiming()
{
    ExchangeTiming timing;
    timing.pause = std::chrono::milliseconds(1);
    timing.replyWait = std::chrono::milliseconds(30);
    timing.statusRequestWait = std::chrono::milliseconds(30);
    return timing;
}

// Uses EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a
// value.
CommandAuthContext Context(const char* mac, const char* password)
{
    CommandAuthContext context;
    EXPECT_TRUE(SetContextMac(context, mac));
    SetContextPassword(context, password);
    return context;
}

bool SameCredentials(const CommandAuthContext& a, const CommandAuthContext& b)
{
    return a.mac == b.mac && a.password == b.password;
}

// A receiver of the test model at an address of its own, its identity known.
struct Receiver {
    Receiver() : model(TestModel::BasicIdentity())
    {
        model.SetTiming(ShortTiming());
        EXPECT_TRUE(model.FillIdentityFromReply(MakeReport()));
        EXPECT_TRUE(model.SetCurrentParam(RECEIVER_IP, net::FormatIPv4(address)));
    }
    // A bound socket on the receiver's address that hears a port and never answers.
    net::UdpSocket Silent(uint16_t port) const
    {
        // Call this before the exchange under test and keep the socket alive: a datagram sent
        // before the bind is not queued and would be missing from the count.
        net::UdpSocket socket;
        EXPECT_TRUE(socket.Open());
        EXPECT_TRUE(socket.Bind(address, port));
        return socket;
    }
    uint32_t address = testsupport::NextLoopbackAddress();
    TestModel model;
};

class ReceiverBaseLogin : public ::testing::Test {
protected:
    // Also runs after a failed assertion, so a login left by one test does not reach the next.
    void TearDown() override { family::ForgetLogin(); }
};

TEST_F(ReceiverBaseLogin, UnansweredLoginLeavesNoPasswordBehind)
{
    Receiver receiver;
    net::UdpSocket silent = receiver.Silent(family::kLoginPort);
    FamilyAuthContext.Set(Context("00-1a-2b-3c-4d-5e", "earlier"));
    EXPECT_FALSE(receiver.model.Login("secret"));
    EXPECT_EQ(silent.Drain(), 4);
    // Neither the earlier login nor the password just tried may remain: the context equals a newly
    // made one.
    EXPECT_TRUE(SameCredentials(FamilyAuthContext.Get(), CommandAuthContext()));
}

TEST_F(ReceiverBaseLogin, UnreadableMacOrAddressSendsNothing)
{
    // An empty text, five octets, a digit that is not hexadecimal, and no separators. Even though
    // nothing is sent, the earlier login is wiped.
    for (const char* mac : {"", "00-1a-2b-3c-4d", "00-1a-2b-3c-4d-5g", "001a2b3c4d5e"}) {
        SCOPED_TRACE(mac);
        Receiver receiver;
        net::UdpSocket silent = receiver.Silent(family::kLoginPort);
        ASSERT_TRUE(receiver.model.SetCurrentParam(RECEIVER_MAC, mac));
        FamilyAuthContext.Set(Context("00-1a-2b-3c-4d-5e", "earlier"));
        EXPECT_FALSE(receiver.model.Login("secret"));
        EXPECT_EQ(silent.Drain(), 0);
        EXPECT_TRUE(SameCredentials(FamilyAuthContext.Get(), CommandAuthContext()));
    }
    Receiver receiver;
    // The broadcast and all-zero addresses are well formed but still refused as a destination.
    for (const char* address : {"", "255.255.255.255", "0.0.0.0", "127.0.0", "127.0.0.1.5"}) {
        ASSERT_TRUE(receiver.model.SetCurrentParam(RECEIVER_IP, address));
        EXPECT_FALSE(receiver.model.Login("secret")) << address;
    }
}

// The receiver's own ForgetLogin wipes the context it signs under, and only that one.
TEST_F(ReceiverBaseLogin, ForgettingTheLoginWipesTheFamilyContext)
{
    FamilyAuthContext.Set(Context("00-1a-2b-3c-4d-5e", "secret"));
    K700AuthContext.Set(Context("00-1a-2b-3c-4d-5f", "other"));
    TestModel model({});
    static_cast<ReceiverDevice&>(model).ForgetLogin();
    EXPECT_TRUE(SameCredentials(FamilyAuthContext.Get(), CommandAuthContext()));
    EXPECT_TRUE(SameCredentials(K700AuthContext.Get(), Context("00-1a-2b-3c-4d-5f", "other")));
    // The fixture's TearDown is for the family context, so the one set by hand here is cleared by
    // hand.
    K700AuthContext.Clear();
}

// The receiver never confirms: every try carries the change, enciphered under the password-change
// key and signed under the new password, and the context keeps the old password.
TEST_F(ReceiverBaseLogin, UnconfirmedPasswordChangeKeepsTheOldPassword)
{
    Receiver receiver;
    net::UdpSocket silent = receiver.Silent(8208);
    int error = -1;
    ASSERT_TRUE(receiver.model.OpenDevice(100, error));
    const CommandAuthContext old = Context("00-1a-2b-3c-4d-5e", "old");
    FamilyAuthContext.Set(old);
    const std::array<uint8_t, 16> key = GetProtocolSettings().passwordChangeKey;

    EXPECT_FALSE(receiver.model.ChangePassword("0123456789", key));
    EXPECT_TRUE(SameCredentials(FamilyAuthContext.Get(), old));

    std::array<uint8_t, 64> datagram{};
    int tries = 0;
    // ChangePassword has returned, so its datagrams are already queued; a zero wait drains them
    // and ends the loop once none is left.
    while (silent.WaitReadable(std::chrono::milliseconds(0)) == net::WaitResult::Readable) {
        ASSERT_EQ(silent.Receive(datagram.data(), datagram.size()), family::kPasswordChangeLength);
        ++tries;
        // The 16 enciphered bytes are two separate 8-byte TEA blocks. They are deciphered in place
        // before the tag is checked, because the tag covers the plain text.
        TeaDecrypt(key.data(), datagram.data());
        TeaDecrypt(key.data(), datagram.data() + 8);
        // The MAC, two zero bytes and eight password characters: "0123456789" is cut to
        // "01234567", and the tag is made with that shortened password too.
        const uint8_t plain[16] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0, 0, '0', '1', '2', '3', '4', '5', '6', '7'};
        EXPECT_TRUE(std::equal(plain, plain + 16, datagram.begin()));
        CommandAuthContext changed = Context("00-1a-2b-3c-4d-5e", "01234567");
        EXPECT_TRUE(HmacSha1Verify(changed, datagram.data(), family::kPasswordChangeLength));
    }
    EXPECT_EQ(tries, 4);
    receiver.model.CloseDevice();
}

}  // namespace
