// The IP data dialog on the library's own receiver classes against an emulated K500FKPRO and an
// emulated K700DFK: an MPE PID with its odd fixed key lands in the receiver's PID (content) and
// fixed-key tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/FixedKeyDlg.h"
#include "content/MPEConfigDlg.h"
#include "core/FixedKeyExchange.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/families/FamilyRig.h"
#include "tests/k700/K700LoggedIn.h"

namespace testsupport {
namespace {

using familytest::Console;
using familytest::RemoteHost;

// Adds PID 0x100, gives it the odd key 0011223344556677 and applies. Any message box but the
// last one's fails the test rather than waiting for an operator.
void AddPidWithAnOddKey(CMPEConfigDlg& dialog)
{
    ScriptedPrompter prompter;
    ASSERT_TRUE(dialog.hasFixedKeys);
    Type(&dialog, CMPEConfigDlg::kEntryField, "0x100");
    Click(&dialog, CMPEConfigDlg::kAddButton);
    Type(&dialog, CMPEConfigDlg::kEntryField, "256");
    {
        ScriptedDialogs dialogs;
        dialogs.Then([](QDialog& keys) {
            Type(&keys, CFixedKeyDlg::kOddKeyField, "0011223344556677");
            Click(&keys, CFixedKeyDlg::kOkButton);
        });
        Click(&dialog, CMPEConfigDlg::kKeyButton);
    }
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    Click(&dialog, CMPEConfigDlg::kApplyButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    FixedKeyPid = 0;
    OddKeyText.clear();
    EvenKeyText.clear();
}

TEST(EmulatedReceivers, IpDataPidWithAnOddKeyReachesAK500FKPRO)
{
    RemoteHost host(*FindSignedModel(R_K500FKPRO));
    ASSERT_TRUE(host.started);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());

    CMPEConfigDlg dialog;
    dialog.SetDevice(console.receiver.get());
    AddPidWithAnOddKey(dialog);

    const emulator::SignedFamilyTables tables = host.Tables();
    // An MPE row (the raw bit set) without destinations.
    EXPECT_EQ(tables.pidWords[0], 0x2100);
    EXPECT_EQ(tables.masks[0], 0);
    // Deciphered: the odd-key bit with the PID, then the key's bytes.
    const auto key = std::find_if(tables.fixedKeys.begin(), tables.fixedKeys.end(),
                                  [](const auto& row) { return row.pidWord != 0x1FFF; });
    ASSERT_NE(key, tables.fixedKeys.end());
    EXPECT_EQ(key->pidWord, 0x2100);
    const std::array<uint8_t, 8> bytes = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    EXPECT_EQ(key->key, bytes);
}

TEST(EmulatedReceivers, IpDataPidWithAnOddKeyReachesAK700DFK)
{
    k700test::LoggedIn k(R_K700DFK);
    ASSERT_TRUE(k.ready);
    ASSERT_TRUE(k.receiver().ReadConfiguration());

    CMPEConfigDlg dialog;
    dialog.SetDevice(&k.receiver());
    AddPidWithAnOddKey(dialog);

    const auto [content, keys] = k.host.WithState([](emulator::K700State& s) {
        return std::make_pair(s.content, s.fixedKeys);
    });
    // The first content row (from byte 8 of what the write carries): a forwarded PID (type 128)
    // numbered 0x100.
    EXPECT_EQ(std::vector<uint8_t>(content.begin() + 8, content.begin() + 14),
              (std::vector<uint8_t>{0x00, 0x80, 0x00, 0x00, 0x01, 0x00}));
    // Deciphered: the odd-key bit with the PID, then the key's bytes.
    std::vector<uint8_t> expected = {0x21, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    bool found = false;
    for (size_t row = 0; row + 10 <= keys.size(); row += 10)
        found = found || std::equal(expected.begin(), expected.end(), keys.begin() + static_cast<long>(row));
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace testsupport
