// The IP remap dialog: the rule checks per capability profile, the list against the receiver's
// table, Add, Change, Delete, the switches, Apply and Exit.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "console/IPRemapDlg.h"
#include "core/ReceiverModel.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/console/ConsoleFixture.h"

namespace testsupport {
namespace {

// These words build on one another: a setting is a readable parameter that can also be written and
// belongs to the configuration, and a column is a setting held once per table row. A flag added to
// kReadable therefore reaches all three.
constexpr uint16_t kReadable = PARAM_SUPPORTED | PARAM_READABLE;
constexpr uint16_t kSetting = kReadable | PARAM_WRITABLE | PARAM_CONFIGURATION;
constexpr uint16_t kColumn = kSetting | PARAM_TABLE;
const std::string kExitQuestion = "You have made changes without committing them.  Exit anyway?";

// The remap tables of the receivers: multicast originals only (the K500 family), with the
// table-wide source switch (the K700 models), and with ports, gateway, unicast originals and
// source remapping per rule (the K700M models).
enum class Profile { Multicast, TableSource, Gateway };

// Gives the scripted receiver its parameters, each with its support flags. The eight entries of
// the base map are what Profile::Multicast has, and the other two profiles only add to them, so a
// change to the base changes every profile.
std::map<int, uint16_t> Words(Profile profile)
{
    std::map<int, uint16_t> words = {{DEVICE_TYPE, kReadable | PARAM_ENUMERATED},
                                     {SIZE_IP_REMAP_LIST, kReadable},
                                     {IP_REMAP_ENABLE, kSetting | PARAM_ENUMERATED},
                                     {ORIGINAL_IP, kColumn},
                                     {NEW_IP, kColumn},
                                     {IP_REMAP_MASK, kColumn},
                                     {IP_REMAP_TTL, kColumn},
                                     {IP_REMAP_ACTION, kColumn | PARAM_ENUMERATED}};
    if (profile == Profile::TableSource) words[MCAST_SOURCE_REMAP] = kSetting | PARAM_ENUMERATED;
    if (profile == Profile::Gateway) {
        // Readable but not writable: the unicast ability is something the receiver states about
        // itself, whereas the four entries below are columns that each rule fills.
        words[UNICAST_IP_REMAP] = kReadable;
        words[SOURCE_SOURCE_REMAP] = kColumn | PARAM_ENUMERATED;
        words[ORIGINAL_PORT] = kColumn;
        words[NEW_PORT] = kColumn;
        words[IP_REMAP_GATEWAY] = kColumn;
    }
    return words;
}

RemapCapabilities CapabilitiesOf(Profile profile)
{
    // No value is stored in this throwaway receiver, so the capabilities it yields for a profile
    // differ from those of another only through the parameter words.
    ScriptedReceiver receiver(Words(profile), std::make_shared<ReceiverLog>());
    return RemapCapabilities::Of(receiver);
}

// A null text stands for a blank address control and gives an empty optional, which is not the
// same as 0.0.0.0. Otherwise the word is split from its top byte down, so 0x0A000007 becomes {10,
// 0, 0, 7}.
std::optional<std::array<uint8_t, 4>> Address(const char* text)
{
    if (!text) return std::nullopt;
    const uint32_t word = net::ParseIPv4(text).value();
    return std::array<uint8_t, 4>{static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                  static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

// A rule entry the checks accept on every profile; each case changes what it tests.
RemapRuleEntry GoodEntry()
{
    // The original address is multicast because two of the profiles accept nothing else. Gateway,
    // source switch and the partlyFilled marks keep their defaults; a blank gateway passes even
    // where the receiver has that column.
    RemapRuleEntry entry;
    entry.originalIp = Address("239.1.1.1");
    entry.newIp = Address("10.0.0.7");
    entry.mask = Address("255.255.255.0");
    entry.originalPort = "1234";
    entry.newPort = "5678";
    entry.ttl = "16";
    entry.action = "Forward";
    return entry;
}

// Several cases carry a second mistake that a later check would report, so the expected message
// also fixes the order: original address, new address, mask, and TTL after the mask, the ports and
// the gateway. "blank new", for instance, also has TTL 0, yet the address message must come first.
// Reordering the checks in the dialog breaks these cases even if each check still works alone.
TEST(RemapRuleChecks, InTheOrderOfTheMessages)
{
    struct Case {
        const char* name;
        Profile profile;
        std::function<void(RemapRuleEntry&)> change;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"blank original", Profile::Multicast, [](auto& e) { e.originalIp.reset(); e.newIp.reset(); },
         "Original destination IP address must not be blank!"},
        {"blank new", Profile::Multicast, [](auto& e) { e.newIp.reset(); e.ttl = "0"; },
         "New destination IP address must not be blank!"},
        {"blank mask", Profile::Multicast, [](auto& e) { e.mask.reset(); }, "Mask must not be blank!"},
        {"unicast original", Profile::Multicast, [](auto& e) { e.originalIp = Address("10.1.1.1"); },
         "Original destination IP address is not a valid multicast address!"},
        {"above multicast", Profile::TableSource, [](auto& e) { e.originalIp = Address("240.0.0.1"); },
         "Original destination IP address is not a valid multicast address!"},
        {"highest multicast", Profile::Multicast, [](auto& e) { e.originalIp = Address("239.255.255.255"); }, nullptr},
        {"unicast allowed", Profile::Gateway, [](auto& e) { e.originalIp = Address("10.1.1.1"); }, nullptr},
        {"original 0 unicast", Profile::Gateway, [](auto& e) { e.originalIp = Address("0.1.1.1"); },
         "Original destination IP address is not a valid address!"},
        {"new 0", Profile::Multicast, [](auto& e) { e.newIp = Address("0.0.0.7"); e.mask = Address("255.0.255.0"); },
         "New destination IP address is not a valid address!"},
        {"mask 0.0.0.0", Profile::Multicast, [](auto& e) { e.mask = Address("0.0.0.0"); }, nullptr},
        {"mask with a gap", Profile::Multicast, [](auto& e) { e.mask = Address("255.0.255.0"); e.ttl = ""; },
         "Mask entered is not a valid mask!"},
        {"original port empty", Profile::Gateway, [](auto& e) { e.originalPort = ""; e.ttl = "0"; },
         "Enter a port value in the range 0-65535!"},
        {"new port too large", Profile::Gateway, [](auto& e) { e.newPort = "65536"; },
         "Enter a port value in the range 0-65535!"},
        {"new port signed", Profile::Gateway, [](auto& e) { e.newPort = "-1"; }, "Enter a port value in the range 0-65535!"},
        {"ports not asked", Profile::Multicast, [](auto& e) { e.originalPort = "x"; e.newPort = ""; }, nullptr},
        {"ttl 0", Profile::Multicast, [](auto& e) { e.ttl = "0"; }, "Enter a TTL value in the range 1-255!"},
        {"ttl 256", Profile::Multicast, [](auto& e) { e.ttl = "256"; }, "Enter a TTL value in the range 1-255!"},
        {"ttl empty", Profile::Multicast, [](auto& e) { e.ttl = ""; }, "Enter a TTL value in the range 1-255!"},
        {"ttl 255", Profile::Multicast, [](auto& e) { e.ttl = "255"; }, nullptr},
        // An address control with a blank field among filled ones is incomplete, at the check of
        // its field and ahead of what else the field's check asks.
        {"half original", Profile::Multicast, [](auto& e) { e.partlyFilled.originalIp = true; e.newIp->fill(0); },
         "Original destination IP address is incomplete!"},
        {"half unicast original", Profile::Gateway,
         [](auto& e) {
             // The address is zeroed as well, since a first octet of 0 would by itself draw "not a
             // valid address" on this profile. Getting "incomplete" shows that the mark is looked
             // at before the octets.
             e.partlyFilled.originalIp = true;
             e.originalIp->fill(0);
         },
         "Original destination IP address is incomplete!"},
        {"half new", Profile::Multicast,
         [](auto& e) {
             e.partlyFilled.newIp = true;
             e.newIp->fill(0);
             e.mask->fill(1);
         },
         "New destination IP address is incomplete!"},
        {"half mask", Profile::Multicast,
         [](auto& e) {
             e.partlyFilled.mask = true;
             e.mask = Address("255.255.0.0");
             e.ttl = "";
         },
         "Mask entered is incomplete!"},
        {"half gateway", Profile::Gateway, [](auto& e) { e.partlyFilled.gateway = true; e.ttl = ""; },
         "Gateway IP address is incomplete!"},
        {"half gateway not asked", Profile::Multicast, [](auto& e) { e.partlyFilled.gateway = true; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh entry, so that what one case spoils does not carry over
        // into the next.
        RemapRuleEntry entry = GoodEntry();
        c.change(entry);
        const auto result = CIPRemapDlg::CheckRuleFields(entry, CapabilitiesOf(c.profile));
        // The result holds either a message or the finished rule. Where a message is expected but
        // a rule came back, std::get throws and the test fails there. In the accepting branch the
        // std::get after << runs only when the expectation has failed, which is when a message is
        // held.
        if (c.message)
            EXPECT_EQ(std::get<std::string>(result), c.message);
        else
            EXPECT_TRUE(std::holds_alternative<RemapRule>(result)) << std::get<std::string>(result);
    }
}

TEST(RemapRuleChecks, ColumnTextsPerProfile)
{
    // Leading zeros in the entry must not reach the table: "007" is expected back as "7" and "080"
    // as "80".
    RemapRuleEntry entry = GoodEntry();
    entry.ttl = "007";
    entry.newPort = "080";
    entry.remapSource = true;
    // The texts stand in the order original IP, original port, new IP, new port, mask, TTL,
    // action, source remapping, gateway. The entry has ports and the source switch set, but this
    // profile has no such columns, so their texts must come out empty.
    const RemapRule multicast{"239.1.1.1", "", "10.0.0.7", "", "255.255.255.0", "7", "Forward", "", ""};
    EXPECT_EQ(std::get<RemapRule>(CIPRemapDlg::CheckRuleFields(entry, CapabilitiesOf(Profile::Multicast))), multicast);
    // The blank gateway is the address 0.0.0.0.
    const RemapRule full{"239.1.1.1", "1234", "10.0.0.7", "80", "255.255.255.0", "7", "Forward", "Enabled", "0.0.0.0"};
    EXPECT_EQ(std::get<RemapRule>(CIPRemapDlg::CheckRuleFields(entry, CapabilitiesOf(Profile::Gateway))), full);
    entry.remapSource = false;
    entry.gateway = Address("10.0.0.254");
    const RemapRule rule = std::get<RemapRule>(CIPRemapDlg::CheckRuleFields(entry, CapabilitiesOf(Profile::Gateway)));
    EXPECT_EQ(rule.remapSource, "Disabled");
    EXPECT_EQ(rule.gateway, "10.0.0.254");
}

// A receiver of the profile whose table rows hold the given rules (original IP, new IP, mask, TTL,
// action); its discards are counted.
class RemapReceiver : public ScriptedReceiver {
public:
    // Every profile reports the same device type, so what the dialog shows differently between
    // profiles follows from the parameter words and not from the model number.
    RemapReceiver(Profile profile, std::shared_ptr<ReceiverLog> log) : ScriptedReceiver(Words(profile), std::move(log))
    {
        SetCurrentParam(DEVICE_TYPE, std::to_string(R_K500));
    }
    void DiscardChanges() override
    {
        // Counted before the base class does the real discarding. Without that call the staged
        // values would stay and the receiver would still be dirty after Exit.
        ++discards;
        ScriptedReceiver::DiscardChanges();
    }
    int discards = 0;
};

// A table row as the receiver stores it, so the action is its number as text: "2" appears in the
// list as "Forward".
struct StoredRule {
    const char* original;
    const char* replacement;
    const char* mask;
    const char* ttl;
    const char* action;
};

// Works on a dialog that is not run modally: a test opens it on a scripted receiver, operates its
// controls directly, and then looks at the list, the receiver's cells and the results the dialog
// finished with.
class RemapDialog : public ::testing::Test {
protected:
    // Can be called again within a test for another profile or table size, which replaces both
    // receiver and dialog. The results are not cleared, so those of an earlier opening stay in
    // front of later ones.
    void Open(Profile profile, const std::vector<StoredRule>& rows = {}, int size = 16, bool enabled = false)
    {
        receiver = std::make_unique<RemapReceiver>(profile, log);
        receiver->SetCurrentParam(SIZE_IP_REMAP_LIST, std::to_string(size));
        receiver->SetCurrentParam(IP_REMAP_ENABLE, enabled ? "1" : "0");
        receiver->SetCurrentParam(MCAST_SOURCE_REMAP, enabled ? "1" : "0");
        for (int row = 0; row < size; ++row) receiver->StoreRow(ORIGINAL_IP, row, "0.0.0.0");
        for (size_t row = 0; row < rows.size(); ++row) {
            const StoredRule& rule = rows[row];
            const int at = static_cast<int>(row);
            receiver->StoreRow(ORIGINAL_IP, at, rule.original);
            receiver->StoreRow(NEW_IP, at, rule.replacement);
            receiver->StoreRow(IP_REMAP_MASK, at, rule.mask);
            receiver->StoreRow(IP_REMAP_TTL, at, rule.ttl);
            receiver->StoreRow(IP_REMAP_ACTION, at, rule.action);
        }
        dialog = std::make_unique<CIPRemapDlg>();
        QObject::connect(dialog.get(), &QDialog::finished, [this](int result) { results.push_back(result); });
        // Comes last, when the table and switches are filled and the finished signal is connected,
        // because the tests read the list and boxes straight after Open.
        dialog->SetDevice(receiver.get());
    }
    QTreeWidget* List() { return dialog->findChild<QTreeWidget*>(ui::IdName(CIPRemapDlg::kRuleList)); }
    QCheckBox* Box(int id) { return dialog->findChild<QCheckBox*>(ui::IdName(id)); }
    std::vector<std::string> Line(int line)
    {
        std::vector<std::string> texts;
        // Stays null when there is no such line. The expectation then fails and the loop is
        // skipped, so the caller gets an empty list of texts.
        QTreeWidgetItem* item = nullptr;
        EXPECT_TRUE(ItemAt(*List(), {line}, item));
        for (int column = 0; item && column < List()->columnCount(); ++column)
            texts.push_back(item->text(column).toStdString());
        return texts;
    }
    void SetAddress(int id, const char* text)
    {
        EnterAddress(dialog->findChild<ui::IpAddressEdit*>(ui::IdName(id)), text);
    }
    // Fills the fields and presses the button (Add or Change).
    void Enter(int button, const char* original, const char* replacement, const char* ttl = "1",
               const char* action = "Normal", const char* mask = "255.255.255.255")
    {
        // Ports and gateway are left as they are. A test on the Gateway profile has to type valid
        // ports itself beforehand, or the port check refuses the rule.
        SetAddress(CIPRemapDlg::kOriginalIp, original);
        SetAddress(CIPRemapDlg::kNewIp, replacement);
        SetAddress(CIPRemapDlg::kMask, mask);
        Type(dialog.get(), CIPRemapDlg::kTtl, ttl);
        dialog->findChild<QComboBox*>(ui::IdName(CIPRemapDlg::kAction))->setCurrentText(QString::fromUtf8(action));
        Click(dialog.get(), button);
    }
    void Select(std::initializer_list<int> lines)
    {
        // The old selection goes first, so that exactly the given lines end up selected. The
        // assertion below leaves only this helper when a line is missing; the test itself goes on.
        List()->clearSelection();
        for (int line : lines) {
            QTreeWidgetItem* item = nullptr;
            ASSERT_TRUE(ItemAt(*List(), {line}, item));
            item->setSelected(true);
        }
    }
    std::string Cell(int id, int row)
    {
        const ParamValue* value = receiver->GetTableValue(id, row, true);
        return value->IsValid() ? value->Text() : "(none)";
    }
    void Apply()
    {
        // The prompter has to exist before the click, because the success message appears while
        // the click is handled. This helper is for an Apply that succeeds; a failing one needs its
        // own expected message.
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied", ui::Icon::Information);
        Click(dialog.get(), CIPRemapDlg::kApplyButton);
    }

    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    // Declared ahead of the dialog so that it is destroyed after it: the dialog holds a plain
    // pointer to this receiver.
    std::unique_ptr<RemapReceiver> receiver;
    std::unique_ptr<CIPRemapDlg> dialog;
    std::vector<int> results;
};

TEST_F(RemapDialog, ColumnsAndFieldsFollowTheModel)
{
    Open(Profile::Multicast);
    QStringList titles;
    for (int column = 0; column < List()->columnCount(); ++column) titles << List()->headerItem()->text(column);
    EXPECT_EQ(titles, (QStringList{"Orig. Dest IP", "New Dest IP", "Mask", "TTL", "Action"}));
    // The controls exist on every profile and are only hidden. isHidden() is asked because the
    // dialog is not shown here, and isVisible() would then be false for every control.
    for (int id : {CIPRemapDlg::kOriginalPort, CIPRemapDlg::kNewPort})
        EXPECT_TRUE(dialog->findChild<QLineEdit*>(ui::IdName(id))->isHidden()) << id;
    EXPECT_TRUE(dialog->findChild<ui::IpAddressEdit*>(ui::IdName(CIPRemapDlg::kGateway))->isHidden());
    EXPECT_TRUE(Box(CIPRemapDlg::kTableRemapSource)->isHidden());
    EXPECT_TRUE(Box(CIPRemapDlg::kRuleRemapSource)->isHidden());
    EXPECT_EQ(TextOf(dialog.get(), CIPRemapDlg::kTtl), "1");
    EXPECT_FALSE(dialog->findChild<QPushButton*>(ui::IdName(CIPRemapDlg::kChangeButton))->isEnabled());

    Open(Profile::Gateway);
    // The five columns from above plus two ports, the source switch and the gateway. They follow
    // the order of the RemapRule texts, which puts "Remap Source" at index 7, just before the
    // gateway.
    EXPECT_EQ(List()->columnCount(), 9);
    EXPECT_EQ(List()->headerItem()->text(7).toStdString(), "Remap Source");
    EXPECT_FALSE(dialog->findChild<QLineEdit*>(ui::IdName(CIPRemapDlg::kOriginalPort))->isHidden());
    // Remapping the source is a choice per rule on this profile, so the box for the whole table
    // stays hidden and the one among the rule fields shows.
    EXPECT_TRUE(Box(CIPRemapDlg::kTableRemapSource)->isHidden());
    EXPECT_FALSE(Box(CIPRemapDlg::kRuleRemapSource)->isHidden());
}

// The dialog opens wide enough for its rules; rules added afterwards scroll instead of widening
// the window, so the buttons stay where the operator found them.
TEST_F(RemapDialog, OpensAtItsRulesAndKeepsItsWidthAsRulesAreAdded)
{
    Open(Profile::Gateway, {{"239.255.255.250", "192.168.200.254", "255.255.255.255", "255", "1"}});
    dialog->show();
    // Lets the pending layout work finish, as sizes and positions mean little before it.
    QCoreApplication::processEvents();
    ExpectAtLeastLayoutMinimum(*dialog);
    ExpectColumnsWhole(*List());

    const std::pair<int, int> size = {dialog->width(), dialog->height()};
    const QPushButton* add = dialog->findChild<QPushButton*>(ui::IdName(CIPRemapDlg::kAddButton));
    const QPoint at = add->mapTo(dialog.get(), QPoint());
    const std::pair<int, int> addAt = {at.x(), at.y()};
    // The ports are typed once, as Enter does not touch them, and each Add below relies on the
    // dialog keeping them. Five digits make the port columns as wide as they can get.
    Type(dialog.get(), CIPRemapDlg::kOriginalPort, "65535");
    Type(dialog.get(), CIPRemapDlg::kNewPort, "65535");
    // Last octets run from 201 to 211. With the rule present at opening that makes 12, which stays
    // below the limit of 16, so no Add is refused for a full table.
    for (int i = 1; i <= 11; ++i) {
        const std::string last = std::to_string(200 + i);
        Enter(CIPRemapDlg::kAddButton, ("239.255.255." + last).c_str(), ("192.168.222." + last).c_str(), "255",
              "Discard");
        QCoreApplication::processEvents();
        EXPECT_EQ(std::make_pair(dialog->width(), dialog->height()), size) << "add " << i;
        const QPoint after = add->mapTo(dialog.get(), QPoint());
        EXPECT_EQ(std::make_pair(after.x(), after.y()), addAt) << "add " << i;
    }
    EXPECT_EQ(List()->topLevelItemCount(), 12);
}

// The table-wide source switch follows "Enable Mapping"; both come from the receiver at each
// opening and go to it with every Apply, also with no rule left.
TEST_F(RemapDialog, SwitchesAndAnEmptyListFreeEveryRow)
{
    Open(Profile::TableSource, {{"239.0.0.1", "10.0.0.1", "255.255.255.255", "4", "1"}}, 16, true);
    QCheckBox* mapping = Box(CIPRemapDlg::kEnableMapping);
    QCheckBox* source = Box(CIPRemapDlg::kTableRemapSource);
    EXPECT_TRUE(mapping->isChecked());
    EXPECT_TRUE(source->isChecked());
    EXPECT_TRUE(source->isEnabled());
    // Switching the mapping off also unchecks the source box, and switching it on again only
    // enables that box.
    mapping->click();
    EXPECT_FALSE(source->isChecked());
    EXPECT_FALSE(source->isEnabled());
    mapping->click();
    EXPECT_TRUE(source->isEnabled());
    // Checks the box again, since it came back unchecked. That is why "1" is expected among the
    // applied values below.
    source->click();

    Click(dialog.get(), CIPRemapDlg::kDeleteAllButton);
    Apply();
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(receiver->applied.at(IP_REMAP_ENABLE), "1");
    EXPECT_EQ(receiver->applied.at(MCAST_SOURCE_REMAP), "1");
    // With no line left, Apply has to write the free mark into all 16 rows, including row 0, where
    // the deleted rule was stored.
    for (int row = 0; row < 16; ++row) EXPECT_EQ(Cell(ORIGINAL_IP, row), "0.0.0.0") << row;

    Open(Profile::TableSource, {}, 16, false);
    EXPECT_FALSE(Box(CIPRemapDlg::kEnableMapping)->isChecked());
    EXPECT_FALSE(Box(CIPRemapDlg::kTableRemapSource)->isEnabled());
    Apply();
    EXPECT_EQ(receiver->applied.at(IP_REMAP_ENABLE), "0");
    EXPECT_EQ(receiver->applied.at(MCAST_SOURCE_REMAP), "0");
}

// Rules in rows 0 and 2 open as two lines; Apply moves them to rows 0 and 1 and frees row 2. An
// action without a name shows its number and is written back as that number.
TEST_F(RemapDialog, RulesMoveUpAndUnnamedActionsKeepTheirNumber)
{
    // The middle row has a new address, mask, TTL and action, but its original address is 0.0.0.0.
    // That alone makes it free, so it must not appear as a line.
    Open(Profile::Multicast,
         {{"239.0.0.1", "10.0.0.1", "255.255.255.255", "4", "2"},
          {"0.0.0.0", "10.9.9.9", "255.255.255.255", "9", "1"},
          {"239.0.0.3", "10.0.0.3", "255.255.0.0", "8", "7"}});
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(Line(0), (std::vector<std::string>{"239.0.0.1", "10.0.0.1", "255.255.255.255", "4", "Forward"}));
    EXPECT_EQ(Line(1), (std::vector<std::string>{"239.0.0.3", "10.0.0.3", "255.255.0.0", "8", "7"}));
    Apply();
    EXPECT_EQ(Cell(ORIGINAL_IP, 0), "239.0.0.1");
    EXPECT_EQ(Cell(IP_REMAP_ACTION, 0), "2");
    EXPECT_EQ(Cell(ORIGINAL_IP, 1), "239.0.0.3");
    EXPECT_EQ(Cell(NEW_IP, 1), "10.0.0.3");
    EXPECT_EQ(Cell(IP_REMAP_MASK, 1), "255.255.0.0");
    EXPECT_EQ(Cell(IP_REMAP_TTL, 1), "8");
    EXPECT_EQ(Cell(IP_REMAP_ACTION, 1), "7");
    EXPECT_EQ(Cell(ORIGINAL_IP, 2), "0.0.0.0");
}

// Without a gateway, a rule with the original IP, new IP and mask of one in the list is refused,
// whatever its ports, TTL and action; one that differs in any of the three is another rule.
TEST_F(RemapDialog, DuplicatesRefusedWithoutAGateway)
{
    struct Case {
        const char* original;
        const char* replacement;
        const char* mask;
        bool duplicate;  // of 239.0.0.1 -> 10.0.0.1 under 255.255.255.255
    };
    // The first case repeats the rule already in the list, and each of the others differs from it
    // in exactly one of the three compared values.
    const Case cases[] = {
        {"239.0.0.1", "10.0.0.1", "255.255.255.255", true},
        {"239.0.0.1", "10.0.0.1", "255.255.255.0", false},
        {"239.0.0.2", "10.0.0.1", "255.255.255.255", false},
        {"239.0.0.1", "10.0.0.2", "255.255.255.255", false},
    };
    for (Profile profile : {Profile::Multicast, Profile::Gateway}) {
        for (const Case& c : cases) {
            const bool gateway = profile == Profile::Gateway;
            SCOPED_TRACE(std::string(gateway ? "gateway " : "") + c.original + " " + c.replacement + " " + c.mask);
            Open(profile);
            // Needed on the Gateway profile, whose port check would otherwise refuse both rules.
            // The Multicast profile does not check these fields.
            Type(dialog.get(), CIPRemapDlg::kOriginalPort, "1");
            Type(dialog.get(), CIPRemapDlg::kNewPort, "2");
            Enter(CIPRemapDlg::kAddButton, "239.0.0.1", "10.0.0.1", "1", "Normal");
            const bool refused = c.duplicate && !gateway;
            ScriptedPrompter prompter;
            if (refused) prompter.Expect("ERROR", "Entry matches a rule already in the table!", ui::Icon::None);
            // TTL 9 and "Discard" differ from the 1 and "Normal" of the first rule, so a refusal
            // shows that neither takes part in the comparison.
            Enter(CIPRemapDlg::kAddButton, c.original, c.replacement, "9", "Discard", c.mask);
            EXPECT_EQ(List()->topLevelItemCount(), refused ? 1 : 2);
        }
    }
}

// An address control left with a blank field among filled ones is refused as incomplete by the
// check of its field, not added with a 0 for the blank field.
TEST_F(RemapDialog, HalfTypedAddressesAreRefused)
{
    const std::pair<int, const char*> cases[] = {
        {CIPRemapDlg::kOriginalIp, "Original destination IP address is incomplete!"},
        {CIPRemapDlg::kNewIp, "New destination IP address is incomplete!"},
        {CIPRemapDlg::kMask, "Mask entered is incomplete!"},
        {CIPRemapDlg::kGateway, "Gateway IP address is incomplete!"},
    };
    Open(Profile::Gateway);
    Type(dialog.get(), CIPRemapDlg::kOriginalPort, "1");
    Type(dialog.get(), CIPRemapDlg::kNewPort, "2");
    // Refilled before every case, which also repairs the field that the case before left half
    // blank. The unicast original address is acceptable only because the profile is Gateway.
    const auto fill = [this] {
        SetAddress(CIPRemapDlg::kOriginalIp, "10.1.1.1");
        SetAddress(CIPRemapDlg::kNewIp, "239.2.2.2");
        SetAddress(CIPRemapDlg::kMask, "255.255.255.0");
        SetAddress(CIPRemapDlg::kGateway, "10.0.0.254");
    };
    for (const auto& [id, message] : cases) {
        SCOPED_TRACE(message);
        fill();
        SetAddress(id, id == CIPRemapDlg::kMask ? "255.255._.0" : "10.1.2._");
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", message, ui::Icon::None);
        Click(dialog.get(), CIPRemapDlg::kAddButton);
    }
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    // The same values without a blank field are accepted, so the refusals above came from the
    // blank field alone.
    fill();
    Click(dialog.get(), CIPRemapDlg::kAddButton);
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    // The new address is at index 2 here, because the original port takes index 1 on this profile.
    // On the Multicast profile it is at index 1.
    EXPECT_EQ(Line(0)[2], "239.2.2.2");
}

// At most 16 rules, and none beyond a table of fewer rows.
TEST_F(RemapDialog, TheTableIsFull)
{
    for (int size : {16, 8}) {
        SCOPED_TRACE(size);
        Open(Profile::Multicast, {}, size);
        for (int i = 0; i < size; ++i)
            Enter(CIPRemapDlg::kAddButton, "239.0.0.1", ("10.0.0." + std::to_string(i + 1)).c_str());
        {
            ScriptedPrompter prompter;
            prompter.Expect("ERROR", "The table is full!", ui::Icon::None);
            Enter(CIPRemapDlg::kAddButton, "239.0.0.1", "10.0.1.1");
        }
        EXPECT_EQ(List()->topLevelItemCount(), size);
        Apply();
        // The last rule sits in the last row: with 8 rows, row 7 holds 10.0.0.8. The loop below
        // then checks that nothing was written from row 8 up to row 31.
        EXPECT_EQ(Cell(NEW_IP, size - 1), "10.0.0." + std::to_string(size));
        for (int row = size; row < 32; ++row) EXPECT_EQ(Cell(ORIGINAL_IP, row), "(none)") << row;
    }
}

// Change rewrites the one selected line, however it was selected; Delete removes the selected.
TEST_F(RemapDialog, ChangeAndDeleteWorkOnTheSelection)
{
    Open(Profile::Multicast);
    for (const char* replacement : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        Enter(CIPRemapDlg::kAddButton, "239.0.0.1", replacement);
    Select({0, 2});
    {
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", "You must select a single rule from the list.", ui::Icon::None);
        // Enabled by hand so that the click reaches the handler's own check for a single line,
        // whatever state the selection of two lines left the button in.
        dialog->findChild<QPushButton*>(ui::IdName(CIPRemapDlg::kChangeButton))->setEnabled(true);
        Enter(CIPRemapDlg::kChangeButton, "239.0.0.9", "10.0.0.9");
    }
    Select({2});
    // The selection filled the fields from its line.
    EXPECT_EQ(net::FormatIPv4(dialog->findChild<ui::IpAddressEdit*>(ui::IdName(CIPRemapDlg::kNewIp))->Address()),
              "10.0.0.3");
    {
        // The same destinations as line 0: refused.
        ScriptedPrompter prompter;
        prompter.Expect("ERROR", "Entry matches a rule already in the table!", ui::Icon::None);
        Enter(CIPRemapDlg::kChangeButton, "239.0.0.1", "10.0.0.1");
    }
    Enter(CIPRemapDlg::kChangeButton, "239.0.0.9", "10.0.0.9", "3", "Discard");
    EXPECT_EQ(Line(2), (std::vector<std::string>{"239.0.0.9", "10.0.0.9", "255.255.255.255", "3", "Discard"}));
    EXPECT_EQ(Line(0)[1], "10.0.0.1");

    Select({0, 2});
    CommandAction(dialog.get(), CIPRemapDlg::kMenuDelete)->trigger();
    ASSERT_EQ(List()->topLevelItemCount(), 1);
    EXPECT_EQ(Line(0)[1], "10.0.0.2");
    List()->clearSelection();
    ScriptedPrompter prompter;
    prompter.Expect("ERROR", "No rows are selected!", ui::Icon::None);
    Click(dialog.get(), CIPRemapDlg::kDeleteButton);
}

// A failed Apply keeps the dialog open with what it staged; Exit then asks, and Yes discards it.
TEST_F(RemapDialog, FailedApplyThenExitDiscards)
{
    Open(Profile::Multicast, {{"239.0.0.1", "10.0.0.1", "255.255.255.255", "4", "1"}});
    // Makes the scripted receiver answer the upload with a failure, after the dialog has staged
    // its values.
    receiver->applyAnswer = false;
    {
        ScriptedPrompter prompter;
        prompter.Expect("Error", "Unable to upload the new IP Remap Rules to the receiver!\n", ui::Icon::None);
        Click(dialog.get(), CIPRemapDlg::kApplyButton);
    }
    EXPECT_TRUE(results.empty());
    // No switch was touched in this test. The value is staged all the same, because Apply writes
    // the switches each time.
    EXPECT_TRUE(receiver->IsDirty(IP_REMAP_ENABLE));
    ScriptedPrompter prompter;
    prompter.ExpectQuestion("WARNING", kExitQuestion, true);
    Click(dialog.get(), CIPRemapDlg::kExitButton);
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    // One discard exactly, made by the confirmed Exit. The failed Apply must not have discarded
    // anything on its own.
    EXPECT_EQ(receiver->discards, 1);
    EXPECT_FALSE(receiver->IsDirty(IP_REMAP_ENABLE));
}

}  // namespace
}  // namespace testsupport
