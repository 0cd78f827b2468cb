// The traps form (its checks, what it keeps between runs, Exit) and the destination entry.
#include <QCheckBox>

#include "console/Destination.h"
#include "console/TrapConfigDlg.h"
#include "core/ReceiverModel.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"

namespace testsupport {
namespace {

// The order counts: the first test pairs each entry with the message at the same index, so a field
// added here needs its message at the same place there.
const int kTrapFields[] = {CTrapConfigDlg::kInterval, CTrapConfigDlg::kPort, CTrapConfigDlg::kVberThreshold,
                           CTrapConfigDlg::kTsThreshold, CTrapConfigDlg::kEthernetThreshold};

// Each test gets a fresh form, already given a receiver as for a first run. Every result the form
// finishes with is appended to results, so a test can tell both how often it closed and how.
class TrapsForm : public ::testing::Test {
protected:
    TrapsForm()
    {
        QObject::connect(&dialog, &QDialog::finished, [this](int result) { results.push_back(result); });
        dialog.SetDevice(receiver.get());
    }
    // Gives all five number fields the same text; a test then overwrites single fields with Type.
    void Fill(const std::string& text)
    {
        for (int id : kTrapFields) Type(&dialog, id, text);
    }

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    // Declared before the dialog, which gets a bare pointer to it, so the receiver is destroyed
    // after the form.
    std::unique_ptr<ScriptedReceiver> receiver = MakeReceiver(R_K500, "10.0.0.1", "02-51-73-00-00-01", log);
    CTrapConfigDlg dialog;
    std::vector<int> results;
};

// The interval is checked first, then the port and the three thresholds; each takes 0 to 65535.
TEST_F(TrapsForm, EachFieldTakesZeroTo65535InTheOrderOfTheChecks)
{
    const char* const messages[] = {"Invalid Monitoring Interval", "Invalid Port", "Invalid VBER Threshold",
                                    "Invalid TS Uncorrectables Threshold", "Invalid Ethernet TX Error Threshold"};
    {
        ScriptedPrompter prompter;
        // Nothing has been typed yet, so the form's initial state must already be refused at the
        // interval.
        prompter.Expect("Operation Failed", messages[0], ui::Icon::Error);
        Click(&dialog, CTrapConfigDlg::kApplyButton);
    }
    for (size_t field = 0; field < std::size(kTrapFields); ++field) {
        for (const char* bad : {"65536", "", "12a", "-1"}) {
            SCOPED_TRACE(std::string(messages[field]) + " / " + bad);
            // Refilled every round so that exactly one field is bad and the message must name it.
            // With "65536" in the port, for example, the interval's 65535 has to pass first, which
            // also tests the upper bound.
            Fill("65535");
            Type(&dialog, kTrapFields[field], bad);
            ScriptedPrompter prompter;
            prompter.Expect("Operation Failed", messages[field], ui::Icon::Error);
            Click(&dialog, CTrapConfigDlg::kApplyButton);
        }
    }
    // None of the refused Applies may have closed the form.
    EXPECT_TRUE(results.empty());
    Fill("65535");
    // Both ends of the range in one Apply: 0 here, 65535 in the other four fields.
    Type(&dialog, CTrapConfigDlg::kVberThreshold, "0");
    ScriptedPrompter prompter;
    prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
    Click(&dialog, CTrapConfigDlg::kApplyButton);
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_TRUE(log->events.empty()) << "nothing goes to the receiver";
}

// The form shows at each run what the last Apply read; edits since then ask before Exit.
TEST_F(TrapsForm, KeepsTheEntriesOfTheLastApplyAndAsksBeforeLosingEdits)
{
    Fill("7");
    dialog.findChild<QCheckBox*>(ui::IdName(CTrapConfigDlg::kTsSwitch))->setChecked(true);
    dialog.findChild<ui::IpAddressEdit*>(ui::IdName(CTrapConfigDlg::kDestination))
        ->SetAddress(net::ParseIPv4("10.1.2.3").value());
    {
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(&dialog, CTrapConfigDlg::kApplyButton);
    }
    // Apply closed the form; a second SetDevice on the same object begins the next run, so
    // whatever is kept lives in the dialog itself.
    dialog.SetDevice(receiver.get());
    Type(&dialog, CTrapConfigDlg::kPort, "99");
    {
        ScriptedPrompter prompter;
        // The last argument is the scripted answer: false for No here, true for Yes below.
        prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", false);
        Click(&dialog, CTrapConfigDlg::kExitButton);
    }
    EXPECT_EQ(results.size(), 1u) << "No keeps the form open";
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", "You have made changes without committing them.  Exit anyway?", true);
        Click(&dialog, CTrapConfigDlg::kExitButton);
    }
    EXPECT_EQ(results, (std::vector<int>{QDialog::Accepted, QDialog::Rejected}));

    // A third run, after an Exit that dropped the port's 99: the 7 of the Apply must be back.
    dialog.SetDevice(receiver.get());
    EXPECT_EQ(TextOf(&dialog, CTrapConfigDlg::kPort), "7") << "the edit after the last Apply is gone";
    EXPECT_EQ(TextOf(&dialog, CTrapConfigDlg::kInterval), "7");
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(ui::IdName(CTrapConfigDlg::kTsSwitch))->isChecked());
    EXPECT_TRUE(dialog.findChild<ui::IpAddressEdit*>(ui::IdName(CTrapConfigDlg::kDestination))->IsBlank());
    // No prompter is in scope here, so a question would have no scripted answer.
    Click(&dialog, CTrapConfigDlg::kExitButton);
    EXPECT_EQ(results.size(), 3u) << "without edits Exit asks nothing";
}

// The dialog works on the caller's own variables: they supply what it shows first, and only an OK
// that passes both checks writes to them. A refused OK or Cancel leaves them as they were.
TEST(DestinationEntry, ShowsAndStoresTheCallersAddressAndPort)
{
    std::array<uint8_t, 4> address = {192, 168, 1, 20};
    uint16_t port = 5000;
    {
        CDestination dialog(address, port);
        EXPECT_EQ(net::FormatIPv4(dialog.findChild<ui::IpAddressEdit*>(ui::IdName(CDestination::kAddress))->Address()),
                  "192.168.1.20");
        EXPECT_EQ(TextOf(&dialog, CDestination::kPort), "5000");
        auto* entered = dialog.findChild<ui::IpAddressEdit*>(ui::IdName(CDestination::kAddress));
        EnterAddress(entered, "10.0._.9");
        {
            ScriptedPrompter prompter;
            prompter.Expect("Invalid IP", "Invalid IP Address!");
            PressOk(dialog);
        }
        // Rejected is also a dialog's result before it has finished, so this shows that the
        // refused OK did not accept it.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(address, (std::array<uint8_t, 4>{192, 168, 1, 20}));
        EnterAddress(entered, "10.0.0.9");
        Type(&dialog, CDestination::kPort, "70000");
        {
            // A port is never cut to 16 bits (70000 would have been 4464).
            ScriptedPrompter prompter;
            prompter.Expect("ERROR", "Enter a port value in the range 0-65535!");
            PressOk(dialog);
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(port, 5000);
        Type(&dialog, CDestination::kPort, "65535");
        PressOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(address, (std::array<uint8_t, 4>{10, 0, 0, 9}));
    EXPECT_EQ(port, 65535);

    // Opened on the values just stored; the 1 typed here must be dropped by Cancel.
    CDestination dialog(address, port);
    Type(&dialog, CDestination::kPort, "1");
    PressCancel(dialog);
    EXPECT_EQ(port, 65535);
}

}  // namespace
}  // namespace testsupport
