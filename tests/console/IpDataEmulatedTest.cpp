// The IP data dialog and the PID and destination editor on the library's own receiver classes
// against emulated receivers (K500FKPRO, K700DFK, K500PRO): what the operator enters lands in the
// receiver's PID (content), destination and fixed-key tables, and reads back as it was sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "content/FixedKeyDlg.h"
#include "content/MPEConfigDlg.h"
#include "content/PIDConfigDlg.h"
#include "core/FixedKeyExchange.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/families/FamilyRig.h"
#include "tests/k700/K700LoggedIn.h"

namespace testsupport {
namespace {

using familytest::Console;
using familytest::RemoteHost;

// An emulated receiver of one model of the K500 and K40-plus lines (Connect) and the console's
// receiver logged in to it, its configuration read; a K700 test brings its own. The fixed-key
// hand-over is left empty for the next test.
class EmulatedIpData : public ::testing::Test {
protected:
    void TearDown() override
    {
        FixedKeyPid = 0;
        OddKeyText.clear();
        EvenKeyText.clear();
    }
    void Connect(int model)
    {
        host = std::make_unique<RemoteHost>(*FindSignedModel(model));
        ASSERT_TRUE(host->started);
        console = std::make_unique<Console>(*host);
        ASSERT_TRUE(console->loggedIn);
        ASSERT_TRUE(console->receiver->ReadConfiguration());
    }
    ReceiverDevice* Receiver() { return console->receiver.get(); }
    // Presses the dialog's Apply and expects the receiver to take it.
    static void ApplyAccepted(QDialog& dialog, int applyId)
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(&dialog, applyId);
        prompter.VerifyDone();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    std::unique_ptr<RemoteHost> host;
    std::unique_ptr<Console> console;  // closed before the host stops
};

// Adds PID 0x100 and gives it the odd key 0011223344556677. Any message box fails the test rather
// than waiting for an operator.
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
}

TEST_F(EmulatedIpData, IpDataPidWithAnOddKeyReachesAK500FKPRO)
{
    Connect(R_K500FKPRO);
    CMPEConfigDlg dialog;
    dialog.SetDevice(Receiver());
    AddPidWithAnOddKey(dialog);
    ApplyAccepted(dialog, CMPEConfigDlg::kApplyButton);

    const emulator::SignedFamilyTables tables = host->Tables();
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

TEST_F(EmulatedIpData, IpDataPidWithAnOddKeyReachesAK700DFK)
{
    k700test::LoggedIn k(R_K700DFK);
    ASSERT_TRUE(k.ready);
    ASSERT_TRUE(k.receiver().ReadConfiguration());
    CMPEConfigDlg dialog;
    dialog.SetDevice(&k.receiver());
    AddPidWithAnOddKey(dialog);
    ApplyAccepted(dialog, CMPEConfigDlg::kApplyButton);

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

// --- the PID and destination editor ----------------------------------------------------------------

// Types a dotted address into the editor's address control key by key, over what it shows.
void TypeAddress(CPIDConfigDlg& editor, const char* address)
{
    auto* control = editor.findChild<ui::IpAddressEdit*>(ui::IdName(CPIDConfigDlg::kAddressField));
    control->Field(0)->setFocus();
    control->Field(0)->selectAll();
    for (const char* key = address; *key; ++key) QTest::keyClick(editor.focusWidget(), *key);
}

// Drags an item of one tree with the mouse and lets it go over an item of the other.
void Drag(QTreeWidgetItem* item, QTreeWidgetItem* target)
{
    QWidget* from = item->treeWidget()->viewport();
    const QPoint start = item->treeWidget()->visualItemRect(item).center();
    const QPoint moved = start + QPoint(20, 0);
    QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(moved), QPointF(from->mapToGlobal(moved)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(from, &move);
    const QPoint drop =
        target->treeWidget()->viewport()->mapToGlobal(target->treeWidget()->visualItemRect(target).center());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from->mapFromGlobal(drop)), QPointF(drop), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(from, &release);
}

// A tree's items below its root as "text" lines, a child indented by two spaces.
std::vector<std::string> Items(QTreeWidget* tree)
{
    std::vector<std::string> lines;
    QTreeWidgetItem* root = nullptr;
    EXPECT_TRUE(ItemAt(*tree, {0}, root));
    for (int i = 0; root && i < root->childCount(); ++i) {
        lines.push_back(root->child(i)->text(0).toStdString());
        for (int j = 0; j < root->child(i)->childCount(); ++j)
            lines.push_back("  " + root->child(i)->child(j)->text(0).toStdString());
    }
    return lines;
}

// The operator adds PID 100 as RAW and the destination 239.1.2.3:5000, drags the PID onto the
// destination and applies: the receiver's first PID row carries the PID with the mask of
// destination row 0, which holds the destination. Opened again on what the console reads back,
// the editor shows the mapping. Then "Complete TS" with the stream sent to 239.9.9.9:6000: the
// first rows carry the whole-stream mark and the stream's destination.
TEST_F(EmulatedIpData, PidEditorMappingAndWholeStreamReachAK500PRO)
{
    Connect(R_K500PRO);
    CPIDConfigDlg editor;
    editor.SetDevice(Receiver());
    editor.resize(900, 600);
    editor.show();

    Type(&editor, CPIDConfigDlg::kPidField, "100");
    Click(&editor, CPIDConfigDlg::kRawRadio);
    Click(&editor, CPIDConfigDlg::kAddPid);
    TypeAddress(editor, "239.1.2.3");
    Type(&editor, CPIDConfigDlg::kPortField, "5000");
    Click(&editor, CPIDConfigDlg::kAddDestination);
    ASSERT_EQ(editor.CountPidItems(), 1);
    ASSERT_EQ(editor.CountDestinationItems(), 1);
    QTreeWidgetItem* pid = nullptr;
    QTreeWidgetItem* destination = nullptr;
    ASSERT_TRUE(ItemAt(*editor.PidTree(), {0, 0}, pid));
    ASSERT_TRUE(ItemAt(*editor.DestinationTree(), {0, 0}, destination));
    Drag(pid, destination);
    const std::vector<std::string> mapped = {"100 (0x64)  RAW", "  239.1.2.3:5000"};
    EXPECT_EQ(Items(editor.PidTree()), mapped);
    ApplyAccepted(editor, CPIDConfigDlg::kApply);

    emulator::SignedFamilyTables tables = host->Tables();
    EXPECT_EQ(tables.pidWords[0], 0x0064) << "RAW: the MPE bit clear";
    EXPECT_EQ(tables.masks[0], 0x8000) << "to destination row 0";
    EXPECT_EQ(tables.destinations[0].address, 0xEF010203u);
    EXPECT_EQ(tables.destinations[0].port, 5000);
    EXPECT_EQ(tables.pidWords[1], 0x1FFF);
    EXPECT_EQ(tables.destinations[1].port, 0);

    ASSERT_TRUE(Receiver()->ReadConfiguration());
    editor.SetDevice(Receiver());
    EXPECT_EQ(Items(editor.PidTree()), mapped);
    const std::vector<std::string> destinations = {"239.1.2.3:5000", "  100 (0x64)"};
    EXPECT_EQ(Items(editor.DestinationTree()), destinations);

    // The whole stream, to a destination of its own typed over the one the editor suggests.
    Click(&editor, CPIDConfigDlg::kCompleteTs);
    EXPECT_EQ(TextOf(&editor, CPIDConfigDlg::kAddDestination), "Change");
    TypeAddress(editor, "239.9.9.9");
    Type(&editor, CPIDConfigDlg::kPortField, "6000");
    Click(&editor, CPIDConfigDlg::kAddDestination);
    ApplyAccepted(editor, CPIDConfigDlg::kApply);

    tables = host->Tables();
    EXPECT_EQ(tables.pidWords[0], 0x6064) << "PID 100 with the mark of the stream with its null packets";
    EXPECT_EQ(tables.masks[0], 0x8000);
    EXPECT_EQ(tables.destinations[0].address, 0xEF090909u);
    EXPECT_EQ(tables.destinations[0].port, 6000);

    ASSERT_TRUE(Receiver()->ReadConfiguration());
    editor.SetDevice(Receiver());
    EXPECT_EQ(editor.completeTs, 1);
    const std::vector<std::string> stream = {"Entire Transport Stream", "  239.9.9.9:6000"};
    EXPECT_EQ(Items(editor.PidTree()), stream);
    editor.hide();
}

}  // namespace
}  // namespace testsupport
