// The device list: the found and managed lists, sorting, adding and deleting, the managed-list
// file, and choosing a receiver by double click.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/ManagedDeviceList.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverModel.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/support/Loopback.h"
#include "tests/support/ui/OperatorInput.h"

namespace testsupport {
namespace {

// Drives the receiver dialog with button clicks, header clicks and double clicks, then checks the
// rows it shows, the managed-list file in the test's own folder, and how the dialog ended. Found
// receivers go into the fixture's list and owner, managed rows into a saved file, and both must be
// in place before Open connects them to the dialog. Messages and questions are scripted ahead of
// the action that raises them. Managed rows are probed through a scripted finder, except in the
// last test, which sends real datagrams over loopback.
const std::string kDuplicate = "A device with that IP is already in the managed list.";
const std::string kNotConnected = "Could not connect to the requested receiver.";
const std::string kDifferent =
    "The device encountered at the IP address is different than the one expected.\n\nDo you want to connect to it "
    "anyway?";
// In the cases below this question comes only after a yes to kDifferent, and its caption is
// "QUERY" where the other's is "WARNING".
const std::string kReplace = "Do you want to replace the device entry in the managed list with this receiver's identity?";

// Reads the rows in the order shown, so comparing the result checks sorting and contents together.
std::vector<std::vector<std::string>> Rows(const QTreeWidget* list)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        std::vector<std::string> row;
        for (int column = 0; column < list->columnCount(); ++column)
            row.push_back(list->topLevelItem(i)->text(column).toStdString());
        rows.push_back(row);
    }
    return rows;
}

// The column must exist in the list, as the index into each row is not checked.
std::vector<std::string> Column(const QTreeWidget* list, int column)
{
    std::vector<std::string> texts;
    for (const auto& row : Rows(list)) texts.push_back(row[static_cast<size_t>(column)]);
    return texts;
}

// A file that does not exist gives an empty string, so a match with non-empty text also shows that
// the file is there.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A device list over receivers that discovery "found", with its own managed-list folder.
class DeviceListTest : public ConsoleTest {
protected:
    // The owner takes the receiver and the list gets what Adopt returns. The order of the calls is
    // the order in the list, which GetSelectedIndex later refers to.
    void Find(std::unique_ptr<ReceiverDevice> receiver) { list.Append(owner.Adopt(std::move(receiver))); }
    DeviceListTest()
    {
        QObject::connect(&dialog, &QDialog::finished, [this](int result) { results.push_back(result); });
    }
    // The dialog object exists before a test body runs, yet it shows rows from a file that the
    // body saved. So the file must be written before this call, and so must the found receivers be
    // added.
    void Open(ReceiverFinder* probe = nullptr)
    {
        // Without an argument the fixture's scripted finder answers the probes; a test that wants
        // real traffic passes its own.
        dialog.SetReceiverFinder(probe ? probe : finder.get());
        dialog.SetReceiverList(&list, &owner);
    }
    // The name field is set on each call, even to an empty text, so a name from an earlier call
    // cannot slip into this entry. An underscore in the address stands for a field left blank.
    void Add(const std::string& ip, const std::string& name = "")
    {
        EnterAddress(dialog.AddressField(), ip);
        dialog.NameField()->setText(QString::fromStdString(name));
        Click(&dialog, CDeviceManagementDlg::kAddButton);
    }
    // Double-clicks the managed row and waits for the probe's answer.
    void DoubleClickManaged(int row)
    {
        // The signal is emitted directly, without mouse events. The row counts in the order shown
        // and must exist, since topLevelItem gives null beyond the end.
        emit dialog.ManagedList()->itemDoubleClicked(dialog.ManagedList()->topLevelItem(row), 0);
        // A failed assertion leaves only this helper, and the calling test goes on with its own
        // checks.
        ASSERT_TRUE(WaitFor([this] { return !dialog.Probing(); }, 10000)) << "the probe did not end";
    }

    // The list gives the order and the owner the lifetime. A probed receiver that is chosen joins
    // both, one that is declined joins neither.
    ReceiverList list;
    ReceiverOwner owner;
    CDeviceManagementDlg dialog;
    std::vector<int> results;  // every end of the dialog
};

TEST_F(DeviceListTest, OpensWithTheFoundListByAddressHighestFirstAndNamesDuplicates)
{
    Find(MakeReceiver(R_K500, "10.0.0.9", "02-51-73-00-00-09", log));
    Find(MakeReceiver(R_K700, "10.0.0.10", "02-51-73-00-00-10", log));
    // Three receivers at one address give two messages, one for each receiver after the first.
    for (const char* mac : {"02-51-73-00-00-31", "02-51-73-00-00-32", "02-51-73-00-00-33"})
        Find(MakeReceiver(R_K500CA, "10.0.0.3", mac, log));
    // This receiver has the address parameter but no address value, and no type or MAC, so its row
    // consists of the three placeholder texts.
    auto anonymous = std::make_unique<ScriptedReceiver>(std::map<int, uint16_t>{{RECEIVER_IP, PARAM_SUPPORTED}}, log);
    Find(std::move(anonymous));
    ScriptedPrompter prompter;
    prompter.Expect("ERROR", "There is more than one Lumaq device with an IP address of 10.0.0.3")
        .Expect("ERROR", "There is more than one Lumaq device with an IP address of 10.0.0.3");

    Open();
    EXPECT_EQ(Column(dialog.FoundList(), 1),
              (std::vector<std::string>{"IP Unknown", "10.0.0.10", "10.0.0.9", "10.0.0.3", "10.0.0.3", "10.0.0.3"}));
    EXPECT_EQ(Rows(dialog.FoundList())[0], (std::vector<std::string>{"Unidentified Device", "IP Unknown", "MAC Unknown"}));
    EXPECT_EQ(Rows(dialog.FoundList())[1], (std::vector<std::string>{"K700", "10.0.0.10", "02-51-73-00-00-10"}));

    // The list already sorts by this column in descending order, so one click turns it to
    // ascending.
    emit dialog.FoundList()->header()->sectionClicked(1);
    EXPECT_EQ(Column(dialog.FoundList(), 1),
              (std::vector<std::string>{"10.0.0.3", "10.0.0.3", "10.0.0.3", "10.0.0.9", "10.0.0.10", "IP Unknown"}));
}

// Each header click sorts the managed list by that column, first ascending, then descending;
// addresses compare as numbers, the other columns as case-sensitive text. Sorting saves nothing.
TEST_F(DeviceListTest, SortsTheManagedListByEachColumn)
{
    // The values are chosen so that the columns disagree on the order, and the name in the last
    // column tells which row is which.
    const std::vector<ManagedDevice> rows = {{"K700", "10.0.0.10", "02-51-73-00-00-0b", "beta"},
                                             {"K500", "192.168.1.1", "Unknown", "Alpha"},
                                             {"Unknown", "10.0.0.9", "02-51-73-00-00-0a", "Gamma"}};
    ASSERT_TRUE(SaveManagedList(appData.ListFile().string(), rows));
    const std::string saved = ReadFile(appData.ListFile());
    Open();

    const std::vector<std::string> ascendingNames[] = {
        {"Alpha", "beta", "Gamma"}, {"Gamma", "beta", "Alpha"}, {"Gamma", "beta", "Alpha"}, {"Alpha", "Gamma", "beta"}};
    for (int column = 0; column < 4; ++column) {
        emit dialog.ManagedList()->header()->sectionClicked(column);
        EXPECT_EQ(Column(dialog.ManagedList(), 3), ascendingNames[column]) << "column " << column;
        emit dialog.ManagedList()->header()->sectionClicked(column);
        // The exact reverse can be expected because no column holds the same value twice, so there
        // are no ties.
        std::vector<std::string> descending(ascendingNames[column].rbegin(), ascendingNames[column].rend());
        EXPECT_EQ(Column(dialog.ManagedList(), 3), descending) << "column " << column;
    }
    EXPECT_EQ(ReadFile(appData.ListFile()), saved);
}

// One list goes through accepted adds, refused adds, a single deletion and a full deletion, and
// the file is read back after the changes to show that each was saved without a separate step.
TEST_F(DeviceListTest, AddsDeletesAndKeepsTheFile)
{
    Find(MakeReceiver(R_K500, "10.0.0.9", "02-51-73-00-00-09", log));
    Open();
    ScriptedPrompter prompter;

    // No found receiver has this address, so type and MAC are stored as "Unknown".
    Add("10.1.2.3", "lab");
    Add("10.0.0.9");  // found: its type and MAC come along
    prompter.Expect("ERROR", kDuplicate);
    // The address alone makes a duplicate. The new name "again" does not matter, and the first
    // entry keeps "lab".
    Add("10.1.2.3", "again");
    prompter.Expect("ERROR", "First byte of IP address can't be 0");
    Add("0.1.2.3");
    // A blank field is no 0: a half-typed address is not added as 10.1.2.0, and the message says
    // what is wrong with it, whatever its first field holds.
    prompter.Expect("ERROR", "The IP address of the receiver is incomplete.");
    Add("10.1.2._");
    prompter.Expect("ERROR", "The IP address of the receiver is incomplete.");
    Add("127.0.0._");
    prompter.Expect("ERROR", "The IP address of the receiver is incomplete.");
    Add("_.1.2.3");
    const std::vector<ManagedDevice> two = {{"Unknown", "10.1.2.3", "Unknown", "lab"},
                                            {"K500", "10.0.0.9", "02-51-73-00-00-09", ""}};
    // Both the dialog and the file must hold just the two accepted entries, in the order they were
    // added, so the refused ones left no trace in either.
    EXPECT_EQ(dialog.ManagedRows(), two);
    EXPECT_EQ(LoadManagedList(appData.ListFile().string()).rows, two);

    prompter.Expect("Error", "No item has been selected!");
    Click(&dialog, CDeviceManagementDlg::kDeleteButton);
    QTreeWidgetItem* first = nullptr;
    ASSERT_TRUE(ItemAt(*dialog.ManagedList(), {0}, first));
    first->setSelected(true);
    Click(&dialog, CDeviceManagementDlg::kDeleteButton);
    // Only the selected first row is gone, and the file already shows it.
    EXPECT_EQ(LoadManagedList(appData.ListFile().string()).rows, std::vector<ManagedDevice>{two[1]});

    prompter.ExpectQuestion("WARNING", "Are you sure you want to delete your list of receivers?", false);
    // Answering no leaves the remaining row in place; the same click answered yes empties the
    // list.
    Click(&dialog, CDeviceManagementDlg::kDeleteAllButton);
    EXPECT_EQ(dialog.ManagedRows().size(), 1u);
    prompter.ExpectQuestion("WARNING", "Are you sure you want to delete your list of receivers?", true);
    Click(&dialog, CDeviceManagementDlg::kDeleteAllButton);
    EXPECT_TRUE(dialog.ManagedRows().empty());
    // Emptying the list writes a root element without rows and does not remove the file.
    EXPECT_EQ(ReadFile(appData.ListFile()), "<RECEIVERS />\n");
}

// The list opens wide enough for the columns' contents; rows added afterwards scroll instead of
// widening the window, so "Add" stays where the operator found it.
TEST_F(DeviceListTest, OpensAtItsContentsAndKeepsItsWidthAsRowsAreAdded)
{
    // This long row is saved before opening, so it helps set the width that must then stay fixed.
    ASSERT_TRUE(SaveManagedList(appData.ListFile().string(),
                                {{"K500CA", "192.168.100.200", "02-51-73-00-00-31", "Receiver in the north building"}}));
    Open();
    dialog.show();
    // Pending layout events have to run before sizes and positions are measured.
    QCoreApplication::processEvents();
    ExpectAtLeastLayoutMinimum(dialog);
    ExpectColumnsWhole(*dialog.ManagedList());
    ExpectColumnsWhole(*dialog.FoundList());

    const std::pair<int, int> size = {dialog.width(), dialog.height()};
    const QPushButton* add = dialog.findChild<QPushButton*>(ui::IdName(CDeviceManagementDlg::kAddButton));
    // The position is taken relative to the dialog, so moving the window on the screen would not
    // change it.
    const QPoint at = add->mapTo(&dialog, QPoint());
    const std::pair<int, int> addAt = {at.x(), at.y()};
    for (int i = 1; i <= 11; ++i) {
        // The names grow by four letters a round, from 4 to 44, so that later rows need more and
        // more room.
        const std::string longer(static_cast<size_t>(4 * i), 'n');
        Add("10.20.30." + std::to_string(100 + i), "Headend receiver " + std::to_string(i) + " on the roof of " + longer);
        QCoreApplication::processEvents();
        EXPECT_EQ(std::make_pair(dialog.width(), dialog.height()), size) << "add " << i;
        const QPoint after = add->mapTo(&dialog, QPoint());
        EXPECT_EQ(std::make_pair(after.x(), after.y()), addAt) << "add " << i;
    }
    // One row from the file and eleven added: this shows that the adds took effect and that the
    // unchanged size was not due to refused entries.
    EXPECT_EQ(dialog.ManagedList()->topLevelItemCount(), 12);
}

// Enter moves from the entry fields to "Add", presses "Add" there, and never ends the dialog.
TEST_F(DeviceListTest, EnterMovesToAddAndNeverEndsTheDialog)
{
    Open();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // sendEvent handles the key before it returns, so the focus can be checked straight
    // afterwards. The dialog itself gets the key when no widget in it has the focus.
    const auto enter = [this] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog.focusWidget() ? dialog.focusWidget() : &dialog, &press);
    };
    dialog.AddressField()->SetAddress(net::ParseIPv4("10.4.4.4").value());
    dialog.NameField()->setFocus();
    enter();
    EXPECT_EQ(dialog.focusWidget(), dialog.AddButton());
    enter();
    EXPECT_EQ(dialog.ManagedRows().size(), 1u);
    // With the focus in the list, Enter must neither close the dialog nor press "Add" a second
    // time.
    dialog.ManagedList()->setFocus();
    enter();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(dialog.ManagedRows().size(), 1u);
}

// Covers the loader and the saver on their own, without opening the dialog.
TEST_F(DeviceListTest, FileRoundTripAndTolerantReading)
{
    const std::string path = appData.ListFile().string();
    // A missing file counts as an empty list and not as unreadable, so a first start gives no
    // cause for a warning.
    EXPECT_TRUE(LoadManagedList(path).rows.empty()) << "no file yet";
    EXPECT_FALSE(LoadManagedList(path).unreadable) << "no file yet";
    // Quotes, an ampersand and angle brackets have a meaning in XML, so they survive the round
    // trip only if they are escaped on saving.
    const std::vector<ManagedDevice> rows = {{"K500 Pro", "10.0.0.1", "02-51-73-00-00-01", "roof \"east\" & <dish>"},
                                             {"Unknown", "172.16.0.200", "Unknown", ""}};
    ASSERT_TRUE(SaveManagedList(path, rows));
    EXPECT_EQ(LoadManagedList(path).rows, rows);
    // Saving goes through a file with this ending, which must not be left behind afterwards.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A write that cannot complete leaves the old file as it was.
    std::filesystem::create_directory(path + ".tmp");
    // A folder with the temporary file's name keeps that file from being opened, so the save has
    // to fail. The list to save is empty, so a file replaced by mistake would show up as lost
    // rows.
    EXPECT_FALSE(SaveManagedList(path, {}));
    EXPECT_EQ(LoadManagedList(path).rows, rows);
    std::filesystem::remove(path + ".tmp");

    // Missing attributes read as empty; an address that does not parse is kept as it stands.
    std::ofstream(path) << "<RECEIVERS>"
                           "<RECEIVER Type=\"K500\" IP=\"10.0.0.1\" Name=\"no mac\"/>"
                           "<RECEIVER Type=\"K500\" IP=\"10.0.0.256\" MAC=\"x\" Name=\"bad address\"/>"
                           "<RECEIVER Type=\"K500\" IP=\"0x0a000001\" MAC=\"x\" Name=\"hexadecimal\"/>"
                           "<RECEIVER IP=\"10.0.0.2\" MAC=\"02-51-73-00-00-02\"/>"
                           "</RECEIVERS>";
    // The stream above is a temporary that closes at the end of its statement, so the whole text
    // is on disk before it is read.
    const ManagedListFile tolerant = LoadManagedList(path);
    EXPECT_FALSE(tolerant.unreadable);
    // Nothing is corrected or converted: 256 is too large for an address field, and 0x0a000001
    // stays as written although it is the number of 10.0.0.1. A missing type becomes empty and not
    // "Unknown".
    EXPECT_EQ(tolerant.rows, (std::vector<ManagedDevice>{{"K500", "10.0.0.1", "", "no mac"},
                                                         {"K500", "10.0.0.256", "x", "bad address"},
                                                         {"K500", "0x0a000001", "x", "hexadecimal"},
                                                         {"", "10.0.0.2", "02-51-73-00-00-02", ""}}));
}

// A file that gives no list is reported, never parsed past the bounds of a list file, and never
// taken for an empty list.
TEST_F(DeviceListTest, FilesThatCannotBeReadAreRecognised)
{
    const std::string row = "<RECEIVER Type=\"K500\" IP=\"10.0.0.1\" MAC=\"Unknown\" Name=\"roof\"/>";
    std::string manyRows = "<RECEIVERS>";
    // Each row is well formed and the text comes to only about 315,000 characters, so it is the
    // number of elements that must be refused here.
    for (int i = 0; i < 5000; ++i) manyRows += row;
    manyRows += "</RECEIVERS>";
    // Opens elements without closing any. At 11 characters each, a depth of 4000 gives 44,000
    // characters and 50,000 gives 550,000; the loader must return from both with an answer.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<RECEIVERS>";
        return text;
    };
    // The last case is a well-formed list with a valid row after 2,097,152 blanks, so nothing but
    // its length speaks against it.
    const std::pair<const char*, std::string> cases[] = {
        {"cut short", "<RECEIVERS><RECEIVER IP=\"10.0.0.1\""},
        {"another root", "<OTHER><RECEIVER IP=\"10.0.0.1\"/></OTHER>"},
        {"not XML", "10.0.0.1 roof\n"},
        {"too many elements", manyRows},
        {"nested as deep as the element bound lets the parser go", nested(4000)},
        {"nested 50,000 deep", nested(50000)},
        {"larger than a list file", "<RECEIVERS>" + std::string(2 << 20, ' ') + row + "</RECEIVERS>"},
    };
    const std::string path = appData.ListFile().string();
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::ofstream(path, std::ios::trunc) << text;
        const ManagedListFile file = LoadManagedList(path);
        EXPECT_TRUE(file.unreadable);
        // Rows must be empty even for the text cut short, where an address could already have been
        // read: a partial list is never handed out.
        EXPECT_TRUE(file.rows.empty());
    }
    // The counterpart to the cases above: a root element without rows is a valid empty list.
    std::ofstream(path, std::ios::trunc) << "<RECEIVERS />";
    EXPECT_FALSE(LoadManagedList(path).unreadable);
}

// The operator is told once; the file is moved aside, unchanged, before the list is first saved.
TEST_F(DeviceListTest, AnUnreadableFileIsReportedAndKept)
{
    // The text ends inside a tag, so it cannot be parsed even though an address and a name can be
    // seen in it.
    const std::string broken = "<RECEIVERS><RECEIVER IP=\"10.0.0.1\" Name=\"roof\"";
    std::ofstream(appData.ListFile()) << broken;
    const std::string path = appData.ListFile().string();
    ScriptedPrompter prompter;
    prompter.Expect("WARNING",
                    "The managed list could not be read from " + path + ".\n\nThe file is kept: it is moved to " +
                        path + ".bad when the list is saved again.",
                    ui::Icon::Warning);
    Open();
    EXPECT_TRUE(dialog.ManagedRows().empty());
    EXPECT_EQ(ReadFile(appData.ListFile()), broken) << "opening changes nothing";

    Add("10.1.2.3", "lab");
    // The second add saves again. It must not move the new, good list over the broken file kept by
    // the first save.
    Add("10.1.2.4", "shed");
    EXPECT_EQ(ReadFile(path + ".bad"), broken);
    EXPECT_EQ(LoadManagedList(path).rows.size(), 2u);
}

// A row whose address does not parse is shown, written back as it stands, and never probed.
TEST_F(DeviceListTest, RowsWithoutAValidAddressAreKeptButNotProbed)
{
    const ManagedDevice odd{"K500", "10.0.0.256", "02-51-73-00-00-08", "typo"};
    ASSERT_TRUE(SaveManagedList(appData.ListFile().string(), {odd}));
    Open();
    EXPECT_EQ(dialog.ManagedRows(), std::vector<ManagedDevice>{odd});
    ScriptedPrompter prompter;
    prompter.Expect("ERROR", "The IP address of this entry, \"10.0.0.256\", is not a valid address.", ui::Icon::Error);
    // The row is refused with a message before the finder is asked, so no probe is recorded and
    // the dialog stays open.
    DoubleClickManaged(0);
    EXPECT_TRUE(finder->probed.empty());
    EXPECT_TRUE(results.empty());
    // Adding another entry makes the dialog save, which shows that the odd row is written back
    // unchanged beside the new one.
    Add("10.1.2.3");
    EXPECT_EQ(LoadManagedList(appData.ListFile().string()).rows,
              (std::vector<ManagedDevice>{odd, {"Unknown", "10.1.2.3", "Unknown", ""}}));
}

TEST_F(DeviceListTest, WithoutAnApplicationDataFolderNothingIsWritten)
{
    // While this object lives there is no application data folder, so it has to be in place before
    // the dialog opens. The list must still work in memory.
    ui::ScopedAppDataFolder unknown(std::nullopt);
    Open();
    Add("10.1.2.3");
    EXPECT_EQ(dialog.ManagedRows().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(appData.ListFile()));
}

TEST_F(DeviceListTest, DoubleClickOnAFoundReceiverChoosesASupportedModel)
{
    Find(MakeReceiver(R_K500J, "10.0.0.5", "02-51-73-00-00-05", log));
    Find(MakeReceiver(R_K500, "10.0.0.6", "02-51-73-00-00-06", log));
    Open();
    ScriptedPrompter prompter;
    prompter.Expect("ERROR", UnsupportedDeviceMessageFor("K500J"));
    // Rows are by address, highest first: 10.0.0.6, then 10.0.0.5.
    emit dialog.FoundList()->itemDoubleClicked(dialog.FoundList()->topLevelItem(1), 0);
    // Refusing an unsupported model neither ends the dialog nor selects anything.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);
    emit dialog.FoundList()->itemDoubleClicked(dialog.FoundList()->topLevelItem(0), 0);
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(dialog.GetSelectedIndex(), 1);
}

struct ManagedCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    ManagedDevice row;
    bool answers;                 // the probe finds K500 02-51-73-00-00-07 at the address
    // Needs one entry for each caption in messages other than "ERROR"; the lookup throws if there
    // are too few.
    std::vector<int> questions{};  // answers to the questions asked, in order (1 yes, 0 no)
    // Expected:
    std::vector<std::string> messages{};  // captions of the messages and questions, in order
    bool chosen = false;
    // Compared with both the dialog's row and the row in the file.
    ManagedDevice rowAfter{};
};

class ManagedDoubleClick : public DeviceListTest, public ::testing::WithParamInterface<ManagedCase> {};

TEST_P(ManagedDoubleClick, ProbesTheAddressAndChoosesTheReceiver)
{
    const ManagedCase& c = GetParam();
    // This receiver takes index 0 beforehand. A chosen probe result therefore gets index 1 and
    // raises both counts from 1 to 2.
    Find(MakeReceiver(R_K700, "10.0.0.1", "02-51-73-00-00-01", log));
    ASSERT_TRUE(SaveManagedList(appData.ListFile().string(), {c.row}));
    // The receiver that answers has the same type and MAC in every case; only the stored row
    // varies. Without an entry here the address stays silent.
    if (c.answers) finder->probeAnswers[c.row.ip] = MakeReceiver(R_K500, c.row.ip, "02-51-73-00-00-07", log);
    Open();
    ScriptedPrompter prompter;
    // Counts the questions alone, because an "ERROR" message takes no answer and must not use one
    // up.
    size_t question = 0;
    for (const std::string& caption : c.messages) {
        if (caption == "ERROR") {
            prompter.Expect(caption, kNotConnected);
        } else {
            prompter.ExpectQuestion(caption, caption == "WARNING" ? kDifferent : kReplace, c.questions.at(question++));
        }
    }

    DoubleClickManaged(0);

    EXPECT_EQ(finder->probed, std::vector<std::string>{c.row.ip});
    EXPECT_EQ(results, c.chosen ? std::vector<int>{QDialog::Accepted} : std::vector<int>{});
    EXPECT_EQ(dialog.GetSelectedIndex(), c.chosen ? 1 : -1);
    EXPECT_EQ(list.GetCount(), c.chosen ? 2 : 1);
    EXPECT_EQ(owner.Count(), c.chosen ? 2 : 1);
    if (c.answers && !c.chosen) {
        // The log records a receiver's destruction, so a count of 1 shows that the declined one
        // was neither leaked nor kept in the list.
        EXPECT_EQ(log->Count("destroyed:" + c.row.ip), 1) << "a receiver probed and not used is released";
    }
    EXPECT_EQ(dialog.ManagedRows(), std::vector<ManagedDevice>{c.rowAfter});
    EXPECT_EQ(LoadManagedList(appData.ListFile().string()).rows, std::vector<ManagedDevice>{c.rowAfter});
}

// A row without an identity takes over the one found, and no question is asked because there is
// nothing to contradict.
const ManagedDevice kAddedByAddress{"Unknown", "10.0.0.7", "Unknown", "mast"};
const ManagedDevice kIdentified{"K500", "10.0.0.7", "02-51-73-00-00-07", "mast"};
// Differs from the answering receiver in the MAC alone, which is enough to bring up the question.
const ManagedDevice kOtherMac{"K500", "10.0.0.7", "02-51-73-00-00-99", "mast"};

const ManagedCase kManagedCases[] = {
    {"UnknownRowGetsTheIdentity", kAddedByAddress, true, {}, {}, true, kIdentified},
    {"SameIdentityIsKept", kIdentified, true, {}, {}, true, kIdentified},
    {"DifferentReceiverDeclined", kOtherMac, true, {0}, {"WARNING"}, false, kOtherMac},
    {"DifferentReceiverUsedRowKept", kOtherMac, true, {1, 0}, {"WARNING", "QUERY"}, true, kOtherMac},
    {"DifferentReceiverUsedRowReplaced", kOtherMac, true, {1, 1}, {"WARNING", "QUERY"}, true, kIdentified},
    {"NoAnswer", kAddedByAddress, false, {}, {"ERROR"}, false, kAddedByAddress},
};

INSTANTIATE_TEST_SUITE_P(Console, ManagedDoubleClick, ::testing::ValuesIn(kManagedCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A probe of a silent address runs beside the dialog: the dialog keeps serving its events with the
// wait cursor shown, and what the operator does meanwhile (an address typed and "Add" clicked)
// waits for the probe's answer and its message, then takes effect.
TEST_F(DeviceListTest, ProbeRunsBesideTheDialogAndInputWaitsForIt)
{
    const ManagedDevice row{"Unknown", "10.0.0.7", "Unknown", "mast"};
    ASSERT_TRUE(SaveManagedList(appData.ListFile().string(), {row}));
    // Atomic because the probe reads it while the dialog's thread sets it.
    std::atomic<bool> release{false};
    finder->duringProbe = [&release] {
        // Waits for 500 times 10 ms at most, about five seconds, so a dialog that stands still
        // makes the test fail instead of hang.
        for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    Open();
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ScriptedPrompter prompter;
    prompter.Expect("ERROR", kNotConnected);

    // Filled in while the probe runs and judged after it. All values start as false, so a callback
    // that did not run in time shows up as a failure of served.
    struct Seen {
        bool served = false;
        bool probing = false;
        bool waitCursor = false;
        bool added = false;
    } seen;
    // Set before the double click, this timer can fire only once events are processed, which here
    // first happens while the probe is waiting.
    QTimer::singleShot(0, &dialog, [&] {
        seen.served = true;
        seen.probing = dialog.Probing();
        seen.waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QueueClick(dialog.AddressField()->Field(0));
        QueueKeys(&dialog, "10.0.0.8");
        QueueClick(dialog.AddButton());
        // The delay gives the queued click and keys time to arrive if they were not being held
        // back. Only then is the row count taken and the probe let go.
        QTimer::singleShot(50, &dialog, [&] {
            seen.added = dialog.ManagedList()->topLevelItemCount() != 1;
            release = true;
        });
    });
    // The call returns only after the probe has ended and its message was shown, which is why the
    // checks follow without another wait.
    emit dialog.ManagedList()->itemDoubleClicked(dialog.ManagedList()->topLevelItem(0), 0);

    EXPECT_TRUE(seen.served) << "the dialog stood still during the probe";
    EXPECT_TRUE(seen.probing);
    EXPECT_TRUE(seen.waitCursor);
    EXPECT_FALSE(seen.added) << "input reached the dialog during the probe";
    EXPECT_FALSE(dialog.Probing());
    prompter.VerifyDone();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Only now is the held input handed on; the address typed during the probe then becomes the
    // second row.
    DeliverQueued();
    EXPECT_EQ(Column(dialog.ManagedList(), 1), (std::vector<std::string>{"10.0.0.7", "10.0.0.8"}))
        << "the address typed during the probe was lost";
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(dialog.GetSelectedIndex(), -1);
}

// Needs at least six bytes, as the indexes are not checked. The buffer holds 12 digits, 5 dashes
// and the closing zero, 18 in all; the bytes 02 51 73 00 01 7f give "02-51-73-00-01-7f".
std::string MacText(std::span<const uint8_t> bytes)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    return text;
}

// The double click asks the managed address on the network: a receiver on a loopback address
// of its own answers the status request, and the row learns who answered.
TEST_F(DeviceListTest, DoubleClickOnAManagedEntryProbesThatAddress)
{
    const uint32_t address = NextLoopbackAddress();
    net::UdpSocket receiverSocket;
    ASSERT_TRUE(receiverSocket.Open());
    // Port 0 lets the system pick a free port, which is then read back and given to the finder.
    ASSERT_TRUE(receiverSocket.Bind(address, 0));
    const uint16_t statusPort = receiverSocket.LocalPort().value();
    // The answer comes from a thread of its own, because the test's thread is busy with the
    // dialog. The socket is bound beforehand, so a request cannot arrive too early.
    std::thread responder([&] {
        std::array<uint8_t, 1500> request{};
        // The time limit lets the thread end even if no request comes, so the join below cannot
        // wait forever.
        if (receiverSocket.WaitReadable(std::chrono::seconds(5)) != net::WaitResult::Readable) return;
        uint32_t sender = 0;
        uint16_t port = 0;
        // Anything but a request of exactly six bytes goes unanswered, and the probe then fails.
        if (receiverSocket.ReceiveFrom(request.data(), request.size(), sender, port) != 6) return;
        std::array<uint8_t, 424> report{};
        // The finder picks the model by this byte, so it must equal the code registered below.
        report[32] = 0x70;
        const uint8_t mac[] = {0x02, 0x51, 0x73, 0x00, 0x01, 0x7f};
        // The MAC fills bytes 34 to 39, the same range that the factory below cuts out with
        // subspan(34, 6).
        std::copy(std::begin(mac), std::end(mac), report.begin() + 34);
        receiverSocket.SendTo(report.data(), report.size(), sender, port);
    });

    ReceiverFactoryRegistry models;
    // The factory leaves the address empty. The check of RECEIVER_IP at the end shows that the
    // probe fills it in.
    models.Register(0x70, [this](std::span<const uint8_t> datagram) -> std::unique_ptr<ReceiverDevice> {
        return MakeReceiver(R_K500, "", MacText(datagram.subspan(34, 6)), log);
    });
    DiscoveryOptions options;
    options.localAddress = address;
    options.probeStatusPort = statusPort;
    // Both kinds of probe go to the one socket, which answers only the first datagram it gets.
    options.probeDiscoveryPort = statusPort;
    options.probePause = std::chrono::milliseconds(1);
    NetworkReceiverFinder network(options, &models);
    const std::string ip = net::FormatIPv4(address);
    ASSERT_TRUE(SaveManagedList(appData.ListFile().string(), {{"Unknown", ip, "Unknown", "bench"}}));

    Open(&network);
    DoubleClickManaged(0);
    // Must come before the assertions below: they can leave the test early, and destroying a
    // thread that was not joined ends the whole program.
    responder.join();

    ASSERT_EQ(results, std::vector<int>{QDialog::Accepted});
    // No receiver was found beforehand, so the probed one is the first in the list.
    ASSERT_EQ(dialog.GetSelectedIndex(), 0);
    ReceiverDevice& probed = *list.GetAt(0);
    EXPECT_EQ(probed.GetParam(RECEIVER_IP, false)->Text(), ip);
    EXPECT_TRUE(probed.RequestsStatus());
    EXPECT_EQ(dialog.ManagedRows(), (std::vector<ManagedDevice>{{"K500", ip, "02-51-73-00-01-7f", "bench"}}));
}

}  // namespace
}  // namespace testsupport
