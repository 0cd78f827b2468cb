// The fixed-key dialog (keys handed over through the exchange globals) and the key management
// dialog (freeing rows of the pending fixed-key table).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <optional>

#include "content/FixedKeyDlg.h"
#include "content/KeyManagementDialog.h"
#include "core/FixedKeyExchange.h"
#include "core/ProtocolSettings.h"
#include "tests/content/KeyTablesRig.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

// Stands in the field for a key that is already set. It is 16 characters long like a real key, so
// it fits the field's limit, but asterisks are not hex digits and the dialog has to treat it apart
// from typed keys.
const std::string kMask = "****************";
const std::string kKey = "0011223344556677";

// The exchange globals as a test sets them before a run, put back to their start afterwards.
class ExchangeGlobals {
public:
    // Must be created before the dialog, which takes its PID and keys from the globals when it is
    // constructed.
    ExchangeGlobals(int pid, std::string odd, std::string even)
    {
        FixedKeyPid = pid;
        OddKeyText = std::move(odd);
        EvenKeyText = std::move(even);
    }
    // Resets to fixed start values, not to what was there before. Being a destructor, it also runs
    // when a failed ASSERT leaves the test early, so nothing leaks into the next test.
    ~ExchangeGlobals()
    {
        FixedKeyPid = 0;
        OddKeyText.clear();
        EvenKeyText.clear();
    }
};

TEST(FixedKeyDlg, OpensWithThePidAndTheHandedKeys)
{
    ExchangeGlobals globals(256, kMask, "");
    CFixedKeyDlg dialog;
    EXPECT_EQ(TextOf(&dialog, CFixedKeyDlg::kOddKeyField), kMask);
    EXPECT_EQ(TextOf(&dialog, CFixedKeyDlg::kEvenKeyField), "");
    EXPECT_EQ(dialog.findChild<QLabel*>(ui::IdName(CFixedKeyDlg::kPidLabel))->text().toStdString(), "256 (0x100)");
    // 16 hex digits make the eight bytes of a key.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(ui::IdName(CFixedKeyDlg::kOddKeyField))->maxLength(), 16);
    EXPECT_EQ(dialog.findChild<QLineEdit*>(ui::IdName(CFixedKeyDlg::kEvenKeyField))->maxLength(), 16);
}

// "OK" on what the operator typed: the message it shows (none: the dialog closed) and what the
// globals hold afterwards. The globals start as the mask for the odd key and no even key.
struct OkCase {
    // Printed through SCOPED_TRACE, so that a failure inside the loop tells which case it belongs
    // to.
    const char* name;
    std::string odd, even;
    // Empty means that no message may appear and the dialog must close.
    std::string message;  // caption "Error"
    std::string oddAfter, evenAfter;
};

TEST(FixedKeyDlg, OkChecksAndHandsOverTheKeys)
{
    // Characters are judged before length: SIGMA has five letters and is called invalid, while 15
    // proper digits get the length message. The odd key is checked and handed over before the even
    // one is looked at, so a bad even key leaves a good odd key in the globals. Test words count
    // only in their own field and in capitals.
    const OkCase cases[] = {
        {"unchanged keeps the odd key, no even key", kMask, "", "", kMask, ""},
        {"emptied odd field deletes it", "", "", "", "", ""},
        {"15 digits", "001122334455667", "", "The odd key is not the correct length", kMask, ""},
        {"an x", "0011223344x56677", "", "The odd key is invalid!", kMask, ""},
        {"either case as typed", "aaBBccDDeeFF0011", "AbCdEf0123456789", "", "aaBBccDDeeFF0011", "AbCdEf0123456789"},
        {"test words", "GAMMA", "SIGMA", "", "GAMMA", "SIGMA"},
        {"test words swapped", "SIGMA", "GAMMA", "The odd key is invalid!", kMask, ""},
        {"test words in lower case", "gamma", "sigma", "The odd key is invalid!", kMask, ""},
        {"odd key passes, even refused", kKey, "12345", "The even key is not the correct length", kKey, ""},
        {"even key with a blank", kMask, "00112233 4556677", "The even key is invalid!", kMask, ""},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because a successful OK overwrites the globals.
        ExchangeGlobals globals(256, kMask, "");
        CFixedKeyDlg dialog;
        // Counts closings. The result alone can't show that a dialog is still open, since QDialog
        // starts with 0, which is also the value of Rejected.
        int finished = 0;
        QObject::connect(&dialog, &QDialog::finished, [&finished] { ++finished; });
        Type(&dialog, CFixedKeyDlg::kOddKeyField, c.odd);
        Type(&dialog, CFixedKeyDlg::kEvenKeyField, c.even);
        ScriptedPrompter prompter;
        if (!c.message.empty()) prompter.Expect("Error", c.message);
        Click(&dialog, CFixedKeyDlg::kOkButton);
        // Checks that the expected message really appeared; without this a missing message could
        // go unnoticed until later.
        prompter.VerifyDone();
        EXPECT_EQ(finished, c.message.empty() ? 1 : 0);
        if (c.message.empty()) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(OddKeyText, c.oddAfter);
        EXPECT_EQ(EvenKeyText, c.evenAfter);
        // A refused key keeps the fields as typed.
        EXPECT_EQ(TextOf(&dialog, CFixedKeyDlg::kOddKeyField), c.odd);
        if (!c.message.empty()) {
            // Exit takes nothing back: an odd key handed over before the even one was refused stays.
            Click(&dialog, CFixedKeyDlg::kExitButton);
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            // In the case with the refused even key this is still kKey, not the mask the dialog
            // opened with.
            EXPECT_EQ(OddKeyText, c.oddAfter);
        }
    }
}

TEST(FixedKeyDlg, AnEmptyTestWordSettingTurnsTheTestEntryOff)
{
    // The settings are shared by the whole test program, so a copy is kept to put back at the end.
    // The checks in between are EXPECT and not ASSERT, because an ASSERT would return before the
    // restoring call.
    const ProtocolSettings original = GetProtocolSettings();
    ProtocolSettings settings = original;
    // Only the even word is emptied, yet the odd word is refused too: the test entry needs both
    // words to be set.
    settings.fixedKeyEvenTestWord.clear();
    SetProtocolSettings(settings);
    {
        ExchangeGlobals globals(256, "", "");
        CFixedKeyDlg dialog;
        Type(&dialog, CFixedKeyDlg::kOddKeyField, "GAMMA");
        Type(&dialog, CFixedKeyDlg::kEvenKeyField, "");
        ScriptedPrompter prompter;
        // With the test entry off, GAMMA is judged like any other key text and fails because G and
        // M are not hex digits.
        prompter.Expect("Error", "The odd key is invalid!");
        Click(&dialog, CFixedKeyDlg::kOkButton);
        EXPECT_EQ(OddKeyText, "");
    }
    SetProtocolSettings(original);
}

TEST(FixedKeyDlg, EnterAndExitHandNothingOver)
{
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "Exit");
        ExchangeGlobals globals(256, kMask, "");
        CFixedKeyDlg dialog;
        // The dialog has to be visible so that the field can take the focus and the later check
        // for a hidden dialog means something.
        dialog.show();
        Type(&dialog, CFixedKeyDlg::kOddKeyField, kKey);
        auto* field = dialog.findChild<QLineEdit*>(ui::IdName(CFixedKeyDlg::kOddKeyField));
        field->setFocus();
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            Click(&dialog, CFixedKeyDlg::kExitButton);
        // Enter closes with Accepted although no key was handed over, so Accepted alone does not
        // prove that the globals changed.
        EXPECT_EQ(dialog.result(), enter ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(OddKeyText, kMask);
    }
}

TEST(FixedKeyChecksum, ReplacesBytesFourAndEightOfAWholeKey)
{
    // Bytes 4 and 8 become the sum of the three bytes before them, modulo 256, and what they held
    // is ignored. In the first key 01 + 02 + 03 gives 06 and 04 + 05 + 06 gives 0f; in the third,
    // 0A + 0B + 0C gives 21. A converted key comes back in lower case, and text that is not 16 hex
    // digits comes back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"0102030004050600", "010203060405060f"},
        {"FFFFFF00FFFFFF00", "fffffffdfffffffd"},  // sums wrap: 3 x 255 is 253
        {"0A0B0C0D0E0F1011", "0a0b0c210e0f102d"},
        {"01020300040506", "01020300040506"},      // 14 digits stay
        {"010203000405060x", "010203000405060x"},
        {"", ""},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(FixedKeyChecksum(key), expected) << key;
}

TEST(FixedKeyDlg, ConvertToDvbEmptiesTheMaskSoThatOkDeletesThatKey)
{
    // Both keys start as the mask, but only the even field gets a real key, so one click shows
    // both outcomes.
    ExchangeGlobals globals(256, kMask, kMask);
    CFixedKeyDlg dialog;
    Type(&dialog, CFixedKeyDlg::kEvenKeyField, "FFFFFF00FFFFFF00");
    Click(&dialog, CFixedKeyDlg::kConvertButton);
    // The mask has no digits to convert. The emptied field then means deletion, as in the OK cases
    // above.
    EXPECT_EQ(TextOf(&dialog, CFixedKeyDlg::kOddKeyField), "");
    EXPECT_EQ(TextOf(&dialog, CFixedKeyDlg::kEvenKeyField), "fffffffdfffffffd");
    EXPECT_EQ(OddKeyText, kMask) << "nothing handed over before OK";
    Click(&dialog, CFixedKeyDlg::kOkButton);
    EXPECT_EQ(OddKeyText, "");
    EXPECT_EQ(EvenKeyText, "fffffffdfffffffd");
}

// --- key management ------------------------------------------------------------------------

// A receiver whose PID table holds 256; keys: 256 odd and even, 300 odd, a free row, 301 even.
class KeyManagement : public ::testing::Test {
protected:
    KeyManagement()
    {
        IpDataProfile profile;
        profile.keys = true;
        // Rows 0 to 4. Row 3 gets no report below and so is the free row between used ones.
        profile.keyRows = 5;
        receiver = MakeIpDataReceiver(profile, log);
        // This makes 256 a PID in use. 300 and 301 appear in the key table only, so their keys
        // count as unused.
        ReportPidRow(*receiver, 3, 256);
        // The flag after the PID is the sign: true for an odd key, false for an even one.
        ReportKeyRow(*receiver, 0, 256, true, "1111111111111111");
        ReportKeyRow(*receiver, 1, 256, false, "2222222222222222");
        ReportKeyRow(*receiver, 2, 300, true, "3333333333333333");
        ReportKeyRow(*receiver, 4, 301, false, "4444444444444444");
    }
    // Pairs each item's text with its image number, because the odd and even keys of one PID have
    // the same text and differ only in the image.
    std::vector<std::pair<std::string, int>> Items(CKeyManagementDialog& dialog)
    {
        std::vector<std::pair<std::string, int>> items;
        for (int i = 0; i < dialog.List()->count(); ++i)
            items.emplace_back(dialog.List()->item(i)->text().toStdString(),
                               dialog.List()->item(i)->data(CKeyManagementDialog::kImageRole).toInt());
        return items;
    }

    // Initialised before the constructor body runs, which hands it to the receiver.
    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::unique_ptr<ScriptedReceiver> receiver;
    // The dialog gets the address of this flag, so it lives in the fixture and outlasts each
    // dialog.
    bool callerChanged = false;
};

TEST_F(KeyManagement, ListsEveryUsedRowWithItsSignAndUse)
{
    CKeyManagementDialog dialog(nullptr, receiver.get(), &callerChanged);
    // The image number is 2 for a PID in use plus 1 for an odd key: 256 odd gives 3, 256 even 2,
    // 300 odd 1 and 301 even 0. Items follow the row order, and free row 3 has none.
    const std::vector<std::pair<std::string, int>> expected = {
        {"256 (0x100)", 3}, {"256 (0x100)", 2}, {"300 (0x12c)", 1}, {"301 (0x12d)", 0}};
    EXPECT_EQ(Items(dialog), expected);
}

TEST_F(KeyManagement, RemovingTheOddItemFreesOnlyTheOddRow)
{
    CKeyManagementDialog dialog(nullptr, receiver.get(), &callerChanged);
    // Item 0 is the odd key of 256. The even key has the same text, so removing by PID alone would
    // take both.
    dialog.List()->item(0)->setSelected(true);
    Click(&dialog, CKeyManagementDialog::kRemoveSelected);
    // Each row reads PID, sign and key, with a dash for a free row. Row 0 is freed in place and
    // the others do not move up.
    const std::vector<std::string> rows = {"-", "256 0 2222222222222222", "300 1 3333333333333333", "-",
                                           "301 0 4444444444444444"};
    EXPECT_EQ(KeyRows(*receiver, 5), rows);
    EXPECT_EQ(dialog.List()->count(), 3);
}

TEST_F(KeyManagement, RemoveUnusedKeepsTheKeysOfUsedPids)
{
    CKeyManagementDialog dialog(nullptr, receiver.get(), &callerChanged);
    Click(&dialog, CKeyManagementDialog::kRemoveUnused);
    // Both keys of 256 stay because its PID is in the PID table; rows 2 and 4 are freed, and row 3
    // was free already.
    const std::vector<std::string> rows = {"256 1 1111111111111111", "256 0 2222222222222222", "-", "-", "-"};
    EXPECT_EQ(KeyRows(*receiver, 5), rows);
    EXPECT_EQ(dialog.List()->count(), 2);
}

TEST_F(KeyManagement, RemoveAllFreesEveryRowAroundAFreeOne)
{
    CKeyManagementDialog dialog(nullptr, receiver.get(), &callerChanged);
    Click(&dialog, CKeyManagementDialog::kRemoveAll);
    // Row 4 lies behind free row 3, so a removal that stopped at the first free row would leave
    // the key of 301.
    EXPECT_EQ(KeyRows(*receiver, 5), std::vector<std::string>(5, "-"));
    // Freeing resets the sign and key cells as well as the PID: row 0 held an odd key, whose sign
    // was 1.
    EXPECT_EQ(Pending(*receiver, FIXED_KEY_SIGN, 0), "0");
    EXPECT_EQ(Pending(*receiver, FIXED_KEY, 4), "0000000000000000");
    EXPECT_EQ(dialog.List()->count(), 0);
}

TEST_F(KeyManagement, NothingSelectedRemovesNothing)
{
    CKeyManagementDialog dialog(nullptr, receiver.get(), &callerChanged);
    ScriptedPrompter prompter;
    prompter.Expect("ERROR", "No keys are selected!");
    Click(&dialog, CKeyManagementDialog::kRemoveSelected);
    EXPECT_EQ(dialog.List()->count(), 4);
    // A refused removal must not count as a change, or Cancel would ask its question for nothing.
    EXPECT_FALSE(dialog.changed);
}

// Removals stay staged whichever way the dialog closes, so the caller is marked changed
// whenever there were any; Cancel asks first, and No keeps the dialog open.
TEST_F(KeyManagement, TheCallerIsMarkedWheneverRemovalsWereStaged)
{
    struct Case {
        const char* name;
        bool remove;
        bool ok;
        // No value means that Cancel must not ask at all, which differs from being asked and
        // answering No.
        std::optional<bool> answer;  // Cancel's question
        bool closed;
        bool marked;
    };
    const Case cases[] = {
        {"OK after a removal", true, true, std::nullopt, true, true},
        {"OK without one", false, true, std::nullopt, true, false},
        {"Cancel after a removal, Yes", true, false, true, true, true},
        {"Cancel after a removal, No", true, false, false, false, false},
        {"Cancel without one", false, false, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is shared by all cases, so a mark left by the one before would hide a missing
        // one.
        callerChanged = false;
        CKeyManagementDialog dialog(nullptr, receiver.get(), &callerChanged);
        int finished = 0;
        QObject::connect(&dialog, &QDialog::finished, [&finished] { ++finished; });
        // Frees the rows of 300 and 301, which is enough to have something staged.
        if (c.remove) Click(&dialog, CKeyManagementDialog::kRemoveUnused);
        ScriptedPrompter prompter;
        if (c.answer)
            prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", *c.answer);
        if (c.ok)
            PressOk(dialog);
        else
            PressCancel(dialog);
        prompter.VerifyDone();
        EXPECT_EQ(finished, c.closed ? 1 : 0);
        // After No the removals are staged, but the dialog is still open and the caller is not
        // marked yet: the mark comes with closing.
        EXPECT_EQ(callerChanged, c.marked);
        // The receiver is shared as well. Without dropping the staged removals, the next case
        // would find no unused keys left to remove, and its dialog would have no change to report.
        receiver->DiscardChanges();
    }
}

}  // namespace
}  // namespace testsupport
