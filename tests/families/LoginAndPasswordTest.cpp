// Login and password change of the signed-command families, checked by the emulated receiver:
// it answers the login only under its own password and takes a password change only when the
// message deciphers to its MAC and a good tag under the new password.
#include <gtest/gtest.h>

#include "core/ProtocolSettings.h"
#include "core/ReceiverModel.h"
#include "tests/families/FamilyRig.h"

namespace {

using familytest::Console;
using familytest::RemoteHost;
using Ports = emulator::SignedFamilyPersonality;

// Whether the receiver takes commands signed under the login now in force.
bool SignedReadWorks(Console& console) { return console.Family().ReadPidTable(); }

TEST(LoginAgainstReceiver, OnlyTheReceiversPasswordLogsIn)
{
    struct Case {
        const char* what;
        const char* password;
        const char* mac;  // RECEIVER_MAC as the console holds it; nullptr: as reported
        bool loggedIn;
    };
    const Case cases[] = {
        {"right password", "secret12", nullptr, true},
        {"nine characters sign as their first eight", "secret12X", nullptr, true},
        {"MAC written with colons", "secret12", "02:51:73:10:20:30", true},
        {"wrong password", "secret13", nullptr, false},
        {"the first seven characters only", "secret1", nullptr, false},
    };
    const int tries = testsupport::ShortTiming().tries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteHost host(*FindSignedModel(R_K40CAPRO), 0x48, "secret12");
        Console console(host, "secret12");
        ASSERT_TRUE(console.loggedIn);
        if (c.mac) {
            ASSERT_TRUE(console.receiver->SetCurrentParam(RECEIVER_MAC, c.mac));
        }
        host.device->ClearLog();

        EXPECT_EQ(console.receiver->Login(c.password), c.loggedIn);
        const std::vector<emulator::LoggedDatagram> sent = host.device->Received(Ports::kLoginPort);
        ASSERT_EQ(sent.size(), static_cast<size_t>(c.loggedIn ? 1 : tries));
        for (const emulator::LoggedDatagram& datagram : sent) EXPECT_EQ(datagram.accepted, c.loggedIn);
        EXPECT_EQ(SignedReadWorks(console), c.loggedIn);
    }
}

TEST(PasswordChangeAgainstReceiver, TakesEffectOnlyWhenTheReceiverConfirms)
{
    const std::array<uint8_t, 16> key = GetProtocolSettings().passwordChangeKey;
    std::array<uint8_t, 16> otherKey = key;
    otherKey[0] ^= 1;
    struct Case {
        const char* what;
        std::array<uint8_t, 16> key;
        bool confirmed;  // the receiver took the change and said so
    };
    // Under another key the message deciphers to garbage: the receiver refuses it and stays silent.
    const Case cases[] = {
        {"confirmed", key, true},
        {"enciphered under another key", otherKey, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteHost host(*FindSignedModel(R_K500CA));
        Console console(host);
        ASSERT_TRUE(console.loggedIn);

        // Nine characters: the first eight are the new password.
        EXPECT_EQ(console.receiver->ChangePassword("newpass1X", c.key), c.confirmed);
        EXPECT_EQ(host.State().passwordChanges, c.confirmed ? 1 : 0);
        EXPECT_EQ(host.Received(Ports::kPasswordPort), c.confirmed ? 1 : testsupport::ShortTiming().tries);
        // Console and receiver still agree on the password in force.
        EXPECT_TRUE(SignedReadWorks(console));
        EXPECT_EQ(console.receiver->Login("newpass1"), c.confirmed);
        EXPECT_EQ(console.receiver->Login("secret"), !c.confirmed);
    }
}

}  // namespace
