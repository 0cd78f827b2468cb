// The PAT editor, the video wizard and the program table editor on the library's own receiver
// classes against emulated receivers: what the operator enters lands in the receiver's tables.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "content/PATCfgDialog2.h"
#include "content/ProgramConfigDialog.h"
#include "content/VIDConfigDlg.h"
#include "core/CommandChannel.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/families/FamilyRig.h"
#include "tests/selfcontained/K500VRig.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

TEST(EmulatedReceivers, WizardFillsTheTablesOfAK500CAPROInOneApply)
{
    // The tables are seeded before the console logs in and reads the configuration, so the wizard
    // starts from these rows instead of empty ones.
    familytest::RemoteHost host(*FindSignedModel(R_K500CAPRO));
    ASSERT_TRUE(host.started);
    host.WithTables([](emulator::SignedFamilyTables& tables) {
        tables.pidWords[0] = 0x2000 | 0x64;  // an MPE PID to destination row 1
        // Mask bits count down from the top: 0x8000 selects destination row 0 and 0x4000 row 1.
        tables.masks[0] = 0x4000;
        tables.destinations[1] = {0x0A000009, 6000};
    });
    familytest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());
    // Drops what login and reading sent, so the message counts at the end cover the apply alone.
    host.device->ClearLog();

    CVIDConfigDlg wizard;
    wizard.SetDevice(console.receiver.get());
    Type(&wizard, CVIDConfigDlg::kProgramEdit, "0x10");
    Type(&wizard, CVIDConfigDlg::kPmtEdit, "0x20");
    Type(&wizard, CVIDConfigDlg::kVideoEdit, "0x21");
    // 0x64 is the PID already in row 0 of the PID table. The wizard has to reuse that row, which
    // leaves only 0x20 and 0x21 as new rows.
    Type(&wizard, CVIDConfigDlg::kAudioEdit, "0x64");
    wizard.findChild<ui::IpAddressEdit*>(ui::IdName(CVIDConfigDlg::kAddressEdit))->SetAddress(0xEF010101);
    Type(&wizard, CVIDConfigDlg::kPortEdit, "5000");
    Click(&wizard, CVIDConfigDlg::kScrambledCheck);
    {
        ScriptedPrompter prompter;
        // The CAM table is named because the scrambled box is ticked; the next test leaves it
        // unticked and its message names only PAT and Content.
        prompter.Expect("INFO", "Updates to the PAT, CAM, and Content tables have been applied.");
        Click(&wizard, CVIDConfigDlg::kApplyButton);
    }
    const emulator::SignedFamilyTables tables = host.Tables();
    // The fields accept hexadecimal with a 0x prefix: 0x10 arrives as 16 and 0x20 as 32.
    EXPECT_EQ(tables.miniPat[0].program, 16);
    EXPECT_EQ(tables.miniPat[0].pmtPid, 32);
    // The scrambled program is also entered in the CA program table, under the same number as in
    // the mini PAT.
    EXPECT_EQ(tables.caPrograms[0], 16);
    EXPECT_EQ(tables.destinations[0].address, 0xEF010101u);
    EXPECT_EQ(tables.destinations[0].port, 5000);
    // The MPE PID became RAW and keeps its other destination; the two new PIDs follow it.
    EXPECT_EQ(tables.pidWords[0], 0x64);
    // The new destination went to free row 0, so its bit joins the old one: 0x4000 | 0x8000 =
    // 0xC000.
    EXPECT_EQ(tables.masks[0], 0xC000);
    EXPECT_EQ(tables.pidWords[1], 0x20);
    EXPECT_EQ(tables.pidWords[2], 0x21);
    // The new PIDs go to destination row 0 only, so the bit for row 1 stays clear.
    EXPECT_EQ(tables.masks[1], 0x8000);
    EXPECT_EQ(tables.masks[2], 0x8000);
    // One apply: the PID table, CA programs and mini PAT messages, each once.
    for (int channel : {CommandChannel::Content, CommandChannel::CaPrograms, CommandChannel::MiniPat})
        EXPECT_EQ(host.Received(ReceiverPortList::kStandardPorts[static_cast<size_t>(channel)]), 1) << channel;
}

// The operator clicks the first field of the wizard's destination, which shows 0, and types the
// address: the receiver holds the address typed, not 23.9.1.23.
TEST(EmulatedReceivers, WizardWritesTheDestinationTypedIntoItsFieldsOnAK500CAPRO)
{
    familytest::RemoteHost host(*FindSignedModel(R_K500CAPRO));
    ASSERT_TRUE(host.started);
    familytest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());

    CVIDConfigDlg wizard;
    wizard.SetDevice(console.receiver.get());
    Type(&wizard, CVIDConfigDlg::kProgramEdit, "0x10");
    Type(&wizard, CVIDConfigDlg::kPmtEdit, "0x20");
    Type(&wizard, CVIDConfigDlg::kVideoEdit, "0x21");
    Type(&wizard, CVIDConfigDlg::kAudioEdit, "0x22");
    auto* address = wizard.findChild<ui::IpAddressEdit*>(ui::IdName(CVIDConfigDlg::kAddressEdit));
    // The test depends on this starting 0. If it stayed in front of the typed digits, 023 would
    // fill the first field and the 9 would slip into the second. At the end the last dot has no
    // field to move to, so 2 and 3 would join as 23.
    ASSERT_EQ(address->Field(0)->text().toStdString(), "0");
    OperatorClick(address->Field(0));
    TypeKeys("239.1.2.3");
    // TypeKeys names no target, so the click has to move the focus to the port before its digits
    // are typed.
    OperatorClick(wizard.findChild<QLineEdit*>(ui::IdName(CVIDConfigDlg::kPortEdit)));
    TypeKeys("5000");
    {
        ScriptedPrompter prompter;
        prompter.Expect("INFO", "Updates to the PAT and Content tables have been applied.");
        OperatorClick(wizard.findChild<QAbstractButton*>(ui::IdName(CVIDConfigDlg::kApplyButton)));
    }
    const emulator::SignedFamilyTables tables = host.Tables();
    // Each typed number becomes one byte, the first in the top one: 239 is 0xEF, followed by 01,
    // 02 and 03.
    EXPECT_EQ(tables.destinations[0].address, 0xEF010203u);
    EXPECT_EQ(tables.destinations[0].port, 5000);
}

TEST(EmulatedReceivers, PatEditorWritesTheMiniPatOfAK500CAPRO)
{
    familytest::RemoteHost host(*FindSignedModel(R_K500CAPRO));
    ASSERT_TRUE(host.started);
    host.WithTables([](emulator::SignedFamilyTables& tables) {
        // Rows 0 and 1 stay empty, so the only program sits behind a gap that the editor has to
        // skip when listing and close when writing.
        tables.miniPat[2] = {300, 0x300};
    });
    familytest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());

    CPATCfgDialog2 dialog;
    dialog.SetDevice(console.receiver.get());
    auto* programs = dialog.findChild<QListWidget*>(ui::IdName(CPATCfgDialog2::kProgramList));
    ASSERT_EQ(programs->count(), 1);
    // The list shows decimal and hexadecimal together: 300 is 256 + 44, or 0x12c.
    EXPECT_EQ(programs->item(0)->text().toStdString(), "300 (0x12c)");
    // 40000 is above 32767, so it would turn negative if any step held it in a signed 16-bit
    // number.
    Type(&dialog, CPATCfgDialog2::kProgramEdit, "40000");
    Type(&dialog, CPATCfgDialog2::kPmtEdit, "0x100");
    Click(&dialog, CPATCfgDialog2::kAddButton);
    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied");
    Click(&dialog, CPATCfgDialog2::kApplyButton);
    const emulator::SignedFamilyTables tables = host.Tables();
    // Applying rewrites the table from row 0 without gaps. The added program comes first, 300
    // moves from row 2 to row 1 together with its PMT PID, and its old row is cleared. A row left
    // uncleared would list 300 twice.
    EXPECT_EQ(tables.miniPat[0].program, 40000);
    EXPECT_EQ(tables.miniPat[0].pmtPid, 0x100);
    EXPECT_EQ(tables.miniPat[1].program, 300);
    EXPECT_EQ(tables.miniPat[1].pmtPid, 0x300);
    EXPECT_EQ(tables.miniPat[2].program, 0);
}

TEST(EmulatedReceivers, ProgramTableEditorAddsAVideoProgramOnAK500V)
{
    emulator::K500VState own;
    // One service with separate PMT, video and audio PIDs. The PCR shares the video PID, so the
    // information text at the end must show 0x110 twice.
    own.services.push_back({.id = 0x101, .provider = "P", .name = "News", .pmtPid = 0x100, .streamType = 2,
                            .videoPid = 0x110, .pcrPid = 0x110, .audio = {{0x120, "eng", 0}}});
    k500vtest::Host host(k500vtest::kK500VCode, own);
    ASSERT_TRUE(host.started);
    k500vtest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());

    CProgramConfigDialog dialog;
    dialog.SetDevice(console.receiver.get());
    auto* guide = dialog.findChild<QTreeWidget*>(ui::IdName(CProgramConfigDialog::kGuideList));
    ASSERT_EQ(guide->topLevelItemCount(), 1);
    EXPECT_EQ(guide->topLevelItem(0)->text(1).toStdString(), "P - News");
    // Selecting the item in code is no mouse click, so the handler is called directly afterwards.
    // The selection must come first, as it tells the dialog which service is meant.
    guide->topLevelItem(0)->setSelected(true);
    dialog.OnGuideClick();
    // The destination is filled in before the add button is clicked, since the new program takes
    // it from these fields.
    dialog.findChild<ui::IpAddressEdit*>(ui::IdName(CProgramConfigDialog::kDestinationAddress))->SetAddress(0xEF020202);
    Type(&dialog, CProgramConfigDialog::kDestinationPort, "6000");
    Click(&dialog, CProgramConfigDialog::kAddVideoButton);
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied");
        // The expected message is registered before the click, because the dialog shows it while
        // the click is still being handled.
        Click(&dialog, CProgramConfigDialog::kApplyButton);
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const emulator::K500VState state = host.Own();
    // The program number is the id of the service, 0x101, and the program goes to the first row.
    EXPECT_EQ(state.programs[0].number, 0x101);
    EXPECT_EQ(state.programs[0].address, 0xEF020202u);
    EXPECT_EQ(state.programs[0].port, 6000);

    // Opened again, the program's information comes from the receiver.
    dialog.SetDevice(console.receiver.get());
    auto* list = dialog.findChild<QTreeWidget*>(ui::IdName(CProgramConfigDialog::kProgramList));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The information is shown for the selected program, so a row has to be selected before the
    // call.
    list->topLevelItem(0)->setSelected(true);
    ScriptedPrompter prompter;
    // The numbers come from the seeded service: 0x101 is 257, 0x100 is 256, 0x110 is 272 and 0x120
    // is 288. Stream type 2 appears as MPEG-2 Video.
    prompter.Expect("Program Info", "Program 257 (0x101)\n\nMPEG-2 Video\n\nProgram sent in the clear.\n\nPIDs ...\n\n"
                                    "PMT\t: 256 (0x100)\nPCR\t: 272 (0x110)\nVideo\t: 272 (0x110)\nAudio\t: 288 (0x120)\n");
    dialog.OnShowProgramInfo();
}

// The "Pass All" destination typed field by field from 0.0.0.0 (the first field clicked, the port
// and Apply clicked as the operator does) reaches the receiver as typed, not as 23.9.8.88.
TEST(EmulatedReceivers, ProgramTableEditorWritesAPassAllDestinationTypedIntoItsFieldsOnAK500V)
{
    k500vtest::Host host(k500vtest::kK500VCode, emulator::K500VState{});
    ASSERT_TRUE(host.started);
    k500vtest::Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());

    CProgramConfigDialog dialog;
    dialog.SetDevice(console.receiver.get());
    // Pass All is ticked first, because the stream address and port below belong to this mode.
    Click(&dialog, CProgramConfigDialog::kPassAllCheck);
    auto* address = dialog.findChild<ui::IpAddressEdit*>(ui::IdName(CProgramConfigDialog::kStreamAddress));
    // As in the wizard test, a 0 left in place would push the third digit of 239 into the next
    // field.
    ASSERT_EQ(address->Field(0)->text().toStdString(), "0");
    OperatorClick(address->Field(0));
    TypeKeys("239.8.8.8");
    auto* port = dialog.findChild<QLineEdit*>(ui::IdName(CProgramConfigDialog::kStreamPort));
    OperatorClick(port);
    // Selecting the text makes the typed digits replace whatever port the field shows instead of
    // being added to it.
    port->selectAll();
    TypeKeys("5000");
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied");
        OperatorClick(dialog.findChild<QAbstractButton*>(ui::IdName(CProgramConfigDialog::kApplyButton)));
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const emulator::K500VState state = host.Own();
    // Only that the mode is on matters here, not which nonzero value stands for it.
    EXPECT_NE(state.streamMode, 0);
    EXPECT_EQ(state.streamIp, 0xEF080808u);
    EXPECT_EQ(state.streamPort, 5000);
}

}  // namespace
}  // namespace testsupport
