// The CAM and IP remap dialogs on the library's own receiver classes against emulated receivers:
// what the operator enters lands in the receiver's tables.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include "console/IPRemapDlg.h"
#include "console/camconfigdlg.h"
#include "core/CommandChannel.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/families/FamilyRig.h"

namespace testsupport {
namespace {

using familytest::Console;
using familytest::RemoteHost;

// The channel number indexes the port table directly, with no range check, so a caller must pass a
// channel that the table covers.
uint16_t PortOf(int channel) { return ReceiverPortList::kStandardPorts[static_cast<size_t>(channel)]; }

// Sums the messages logged on each port the emulated device lists. Next to a count of 1 on one
// port, a sum of 1 shows that no other listed port received anything.
int ReceivedOnAnyPort(RemoteHost& host)
{
    int count = 0;
    for (uint16_t port : host.device->Ports()) count += host.Received(port);
    return count;
}

TEST(EmulatedReceivers, CamProgramAndWatchdogReachAK500CA)
{
    RemoteHost host(*FindSignedModel(R_K500CA));
    ASSERT_TRUE(host.started);
    // The tables must be filled before ReadConfiguration, because the dialog shows what that call
    // fetched. Rows left at 0 are free, so only row 0 appears in the list.
    host.WithTables([](emulator::SignedFamilyTables& tables) {
        tables.caPrograms[0] = 100;
        tables.caStates[0] = 3;
    });
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());

    CCamConfigDlg dialog;
    dialog.SetDevice(console.receiver.get());
    auto* list = dialog.findChild<QListWidget*>(ui::IdName(CCamConfigDlg::kProgramList));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), "100 (0x64)");
    EXPECT_EQ(list->item(0)->data(CCamConfigDlg::kImageRole).toInt(), 3) << "found";

    // Hexadecimal 1A is 26. Row 0 already holds 100, so the new program goes to row 1, the lowest
    // free row.
    Type(&dialog, CCamConfigDlg::kProgramEdit, "0x1A");
    Click(&dialog, CCamConfigDlg::kAddButton);
    {
        // The expected message has to be registered before the click, since the click itself
        // raises it.
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(&dialog, CCamConfigDlg::kApplyButton);
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A copy taken after Apply; it does not follow later changes, so the watchdog checks below
    // fetch the tables again.
    const emulator::SignedFamilyTables tables = host.Tables();
    EXPECT_EQ(tables.caPrograms[0], 100);
    EXPECT_EQ(tables.caPrograms[1], 26);
    EXPECT_EQ(tables.caPrograms[2], 0);

    // The watchdog goes out alone, even with a program staged.
    dialog.SetDevice(console.receiver.get());
    // Stages 55 for row 2, the next free row, without applying it. The receiver's row 2 must
    // therefore still read 0 after the watchdog is sent.
    Type(&dialog, CCamConfigDlg::kProgramEdit, "55");
    Click(&dialog, CCamConfigDlg::kAddButton);
    // Login, reading and the Apply above have already produced traffic; without clearing the log,
    // the counts of 1 below would include it.
    host.device->ClearLog();
    Type(&dialog, CCamConfigDlg::kWatchdogEdit, "30");
    {
        ScriptedPrompter prompter;
        prompter.Expect("CAM Watchdog Timer", "CAM watchdog timer sent successfuly");
        Click(&dialog, CCamConfigDlg::kWatchdogApplyButton);
    }
    EXPECT_EQ(host.Tables().camWatchdog, 30);
    EXPECT_EQ(host.Received(PortOf(CommandChannel::CamWatchdog)), 1);
    EXPECT_EQ(ReceivedOnAnyPort(host), 1);
    EXPECT_EQ(host.Tables().caPrograms[2], 0);
    ScriptedPrompter prompter;
    // Program 55 is still pending, so Exit asks first, and the scripted answer is yes.
    prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", true);
    Click(&dialog, CCamConfigDlg::kExitButton);
}

TEST(EmulatedReceivers, RemapRulesReachAK500)
{
    RemoteHost host(*FindSignedModel(R_K500));
    ASSERT_TRUE(host.started);
    host.WithTables([](emulator::SignedFamilyTables& tables) {
        tables.rules[3] = {1, 5, 0xEF000009u, 0x0A000009u, 0xFFFFFFFFu};
    });
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());

    CIPRemapDlg dialog;
    dialog.SetDevice(console.receiver.get());
    ASSERT_EQ(dialog.Rules().size(), 1u);
    EXPECT_EQ(dialog.Rules()[0].originalIp, "239.0.0.9");
    EXPECT_EQ(dialog.Rules()[0].action, "Normal");
    const auto address = [&dialog](int id, const char* text) {
        dialog.findChild<ui::IpAddressEdit*>(ui::IdName(id))->SetAddress(net::ParseIPv4(text).value());
    };
    address(CIPRemapDlg::kOriginalIp, "239.1.2.3");
    address(CIPRemapDlg::kNewIp, "10.0.0.20");
    address(CIPRemapDlg::kMask, "255.255.255.0");
    Type(&dialog, CIPRemapDlg::kTtl, "12");
    dialog.findChild<QComboBox*>(ui::IdName(CIPRemapDlg::kAction))->setCurrentText(QStringLiteral("Discard"));
    Click(&dialog, CIPRemapDlg::kAddButton);
    // Ticking the box only stages the setting; it reaches the receiver with the rules on Apply.
    Click(&dialog, CIPRemapDlg::kEnableMapping);
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(&dialog, CIPRemapDlg::kApplyButton);
    }
    const emulator::SignedFamilyTables tables = host.Tables();
    EXPECT_EQ(tables.ipRemapEnable, 1);
    EXPECT_EQ(tables.rules[0].original, 0xEF000009u);
    EXPECT_EQ(tables.rules[0].ttl, 5);
    EXPECT_EQ(tables.rules[1].original, 0xEF010203u);
    EXPECT_EQ(tables.rules[1].replacement, 0x0A000014u);
    EXPECT_EQ(tables.rules[1].mask, 0xFFFFFF00u);
    EXPECT_EQ(tables.rules[1].ttl, 12);
    // "Discard" in the combo box is stored as 3.
    EXPECT_EQ(tables.rules[1].action, 3);
    // If row 3 kept its old content, the rule would stand in the table twice, here and in row 0.
    EXPECT_EQ(tables.rules[3].original, 0u) << "the rule's old row is free";
}

}  // namespace
}  // namespace testsupport
