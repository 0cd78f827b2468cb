/*
 * Edits a receiver's table that maps one destination address to another. SetDevice finds out which
 * rule parameters the model has, copies the receiver's rows into rules_ and lays out list and
 * fields to match, so it has to run before the handlers have anything to work on. Line n of the
 * list shows rules_[n], and adding, changing and deleting keep the two in step without touching
 * the receiver. OnApply writes rules_ to the receiver's table, closes up gaps between rules, and
 * ends the dialog if the upload succeeds. The flag changed spans these steps and makes reject ask
 * before edits are lost.
 */
#include "console/IPRemapDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "console/ReceiverText.h"
#include "core/DottedAddress.h"
#include "core/ReceiverDevice.h"
#include "core/TextFormat.h"
#include "core/ValueNames.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

using Bytes = std::array<uint8_t, 4>;

// The list's columns in their order; a column shows only when the model has its parameter.
struct Column {
    const char* title;
    int width;
    // Doubles as the test for showing the column: SetDevice asks the device whether it has this
    // parameter and records the id in columnIds_ if so.
    int id;
    // A pointer to member, so ShowRule can fill any column from a rule with one loop instead of a
    // case per column.
    std::string RemapRule::*text;
};
// SetDevice, ShowRule and FitColumns walk this table in order with the same filter, which is what
// keeps titles, texts and widths on the same column numbers. On a model without ORIGINAL_PORT, for
// example, NEW_IP moves from column 2 to column 1 in all three.
const Column kColumns[] = {
    {"Orig. Dest IP", 100, ORIGINAL_IP, &RemapRule::originalIp},
    {"Orig. Dest Port", 85, ORIGINAL_PORT, &RemapRule::originalPort},
    {"New Dest IP", 100, NEW_IP, &RemapRule::newIp},
    {"New Dest Port", 85, NEW_PORT, &RemapRule::newPort},
    {"Mask", 100, IP_REMAP_MASK, &RemapRule::mask},
    {"TTL", 35, IP_REMAP_TTL, &RemapRule::ttl},
    {"Action", 50, IP_REMAP_ACTION, &RemapRule::action},
    {"Remap Source", 90, SOURCE_SOURCE_REMAP, &RemapRule::remapSource},
    {"Gateway", 100, IP_REMAP_GATEWAY, &RemapRule::gateway},
};
// The chosen text itself is stored in RemapRule::action. FillFields looks it up again by text, and
// ValueOfName turns it into a number when the rules are applied.
const char* const kActions[] = {"No Rule", "Normal", "Forward", "Discard"};
const char* const kDuplicate = "Entry matches a rule already in the table!";

uint32_t Word(const Bytes& bytes)
{
    // The bytes are widened to uint32_t before the shift; as plain int, a first byte of 128 or
    // more shifted by 24 would not fit the type.
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

std::string Dotted(const Bytes& bytes) { return FormatText("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]); }

// CheckRuleFields stores this name in the rule and FillFields compares against it, so both must
// get it from here for the check box to come back as it was set.
std::string SourceRemapName(bool on)
{
    return ValueNames::Lookup(SOURCE_SOURCE_REMAP, on ? 1 : 0, ValueNames::Flavour::Receiver, false).value_or("");
}

// A decimal entry within the range, as the list shows it; nothing for anything else.
std::optional<std::string> DecimalInRange(const std::string& text, long low, long high)
{
    // The result is written back from the parsed number, not copied from the entry, so the rule
    // holds the plain decimal form of what was typed.
    const std::optional<long> value = ParseDigits(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return std::to_string(*value);
}

// Empty stands for a wholly blank field. A partly filled one still yields bytes, which is why
// ReadRuleFields passes IsPartlyFilled along separately.
std::optional<Bytes> AddressOf(const ui::IpAddressEdit* edit)
{
    if (edit->IsBlank()) return std::nullopt;
    Bytes bytes{};
    edit->GetAddress(bytes);
    return bytes;
}

// Text that does not parse as an address clears the field, so no address from the rule shown
// before stays behind.
void ShowAddress(ui::IpAddressEdit* edit, const std::string& text)
{
    if (const std::optional<uint32_t> address = ParseDottedAddress(text))
        edit->SetAddress(*address);
    else
        edit->Clear();
}

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(ui::IdName(id));
    // Qt makes push buttons in a dialog auto-default, which lets Enter press one that the operator
    // did not choose. Turning it off leaves Enter to keyPressEvent.
    button->setAutoDefault(false);
    return button;
}

ui::IpAddressEdit* AddressControl(QWidget* parent, int id)
{
    auto* edit = new ui::IpAddressEdit(parent);
    edit->setObjectName(ui::IdName(id));
    return edit;
}

QLineEdit* Edit(QWidget* parent, int id, int characters)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ui::IdName(id));
    // Room for two digits more than expected plus 12 pixels: a port field of 5 is as wide as seven
    // zeros and 12. This bounds the width, not the length of the entry; the range checks in
    // CheckRuleFields do that.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString(characters + 2, QLatin1Char('0'))) + 12);
    return edit;
}

}  // namespace

// Taken once per device and kept in capabilities_, so the fields shown, the checks made and the
// parameters written later follow the same answers.
RemapCapabilities RemapCapabilities::Of(ReceiverDevice& device)
{
    RemapCapabilities c;
    c.unicast = device.HasParam(UNICAST_IP_REMAP);
    c.originalPort = device.HasParam(ORIGINAL_PORT);
    c.newPort = device.HasParam(NEW_PORT);
    c.mask = device.HasParam(IP_REMAP_MASK);
    c.ttl = device.HasParam(IP_REMAP_TTL);
    c.action = device.HasParam(IP_REMAP_ACTION);
    c.sourceRemap = device.HasParam(SOURCE_SOURCE_REMAP);
    c.gateway = device.HasParam(IP_REMAP_GATEWAY);
    c.multicastSource = device.HasParam(MCAST_SOURCE_REMAP);
    return c;
}

bool CIPRemapDlg::IsValidMask(uint32_t mask)
{
    // The bits below the mask's ones, inverted, are a run of ones from bit 0 up.
    const uint32_t host = ~mask;
    return (host & (host + 1)) == 0;
}

// Returns the finished rule or the message for the first check that fails. It works from the entry
// and the capabilities alone, with no access to the dialog's fields, and shows nothing itself;
// ReadRuleFields displays the message.
std::variant<RemapRule, std::string> CIPRemapDlg::CheckRuleFields(const RemapRuleEntry& entry,
                                                                  const RemapCapabilities& capabilities)
{
    using Result = std::variant<RemapRule, std::string>;
    // The three blank checks come first because the code below dereferences these optionals
    // without asking again.
    if (!entry.originalIp) return Result(std::string("Original destination IP address must not be blank!"));
    if (!entry.newIp) return Result(std::string("New destination IP address must not be blank!"));
    if (!entry.mask) return Result(std::string("Mask must not be blank!"));
    // An address with some of its fields blank is incomplete, whatever its first field holds.
    const RemapRuleEntry::PartlyFilled& partly = entry.partlyFilled;
    const uint8_t first = (*entry.originalIp)[0];
    if (partly.originalIp) return Result(std::string("Original destination IP address is incomplete!"));
    if (capabilities.unicast && first == 0)
        return Result(std::string("Original destination IP address is not a valid address!"));
    if (!capabilities.unicast && (first < 224 || first > 239))
        return Result(std::string("Original destination IP address is not a valid multicast address!"));
    if (partly.newIp) return Result(std::string("New destination IP address is incomplete!"));
    if ((*entry.newIp)[0] == 0) return Result(std::string("New destination IP address is not a valid address!"));
    if (partly.mask) return Result(std::string("Mask entered is incomplete!"));
    if (!IsValidMask(Word(*entry.mask))) return Result(std::string("Mask entered is not a valid mask!"));
    if (capabilities.gateway && partly.gateway) return Result(std::string("Gateway IP address is incomplete!"));

    RemapRule rule;
    if (capabilities.sourceRemap) rule.remapSource = SourceRemapName(entry.remapSource);
    // Pairs each port's entry with the rule field it fills, so both go through the same check. A
    // port the model lacks is skipped, whatever its hidden field holds, and stays empty in the
    // rule.
    const std::pair<bool, std::pair<const std::string*, std::string*>> ports[] = {
        {capabilities.originalPort, {&entry.originalPort, &rule.originalPort}},
        {capabilities.newPort, {&entry.newPort, &rule.newPort}},
    };
    for (const auto& [supported, texts] : ports) {
        if (!supported) continue;
        const std::optional<std::string> port = DecimalInRange(*texts.first, 0, 65535);
        if (!port) return Result(std::string("Enter a port value in the range 0-65535!"));
        *texts.second = *port;
    }
    // Checked on every model, whether or not the list has a TTL column; SetDevice presets 1, so an
    // untouched field passes. An entry of 0 or 256 is refused.
    const std::optional<std::string> ttl = DecimalInRange(entry.ttl, 1, 255);
    if (!ttl) return Result(std::string("Enter a TTL value in the range 1-255!"));

    // The addresses go in as text made by one formatter, which lets MatchesAnother compare rules
    // by their strings.
    rule.originalIp = Dotted(*entry.originalIp);
    rule.newIp = Dotted(*entry.newIp);
    rule.mask = Dotted(*entry.mask);
    if (capabilities.gateway) rule.gateway = Dotted(entry.gateway.value_or(Bytes{}));
    rule.ttl = *ttl;
    rule.action = entry.action;
    return Result(rule);
}

// Builds the full set of widgets once, for any model. Which of them show, and the list's columns,
// are settled by SetDevice.
CIPRemapDlg::CIPRemapDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("IP Remap Rules"));
    auto* layout = new QVBoxLayout(this);
    auto* switches = new QHBoxLayout;
    enableMapping_ = new QCheckBox(QStringLiteral("Enable Mapping"), this);
    enableMapping_->setObjectName(ui::IdName(kEnableMapping));
    tableRemapSource_ = new QCheckBox(QStringLiteral("Remap Source IP (from K700)"), this);
    tableRemapSource_->setObjectName(ui::IdName(kTableRemapSource));
    switches->addWidget(enableMapping_);
    switches->addWidget(tableRemapSource_);
    switches->addStretch();
    layout->addLayout(switches);

    auto* top = new QHBoxLayout;
    auto* frame = new QGroupBox(this);
    frame->setObjectName(ui::IdName(kRuleFrame));
    auto* fields = new QGridLayout(frame);
    // An id of 0 means the label is never addressed later and gets no object name; the named ones
    // are those SetDevice hides together with their field.
    const auto label = [frame](const char* text, int id = 0) {
        auto* shown = new QLabel(QString::fromUtf8(text), frame);
        if (id) shown->setObjectName(ui::IdName(id));
        return shown;
    };
    originalIp_ = AddressControl(frame, kOriginalIp);
    originalPortLabel_ = label("Original Port", kOriginalPortLabel);
    originalPort_ = Edit(frame, kOriginalPort, 5);
    newIp_ = AddressControl(frame, kNewIp);
    newPortLabel_ = label("New Port", kNewPortLabel);
    newPort_ = Edit(frame, kNewPort, 5);
    mask_ = AddressControl(frame, kMask);
    gatewayLabel_ = label("Gateway", kGatewayLabel);
    gateway_ = AddressControl(frame, kGateway);
    ttl_ = Edit(frame, kTtl, 3);
    action_ = new QComboBox(frame);
    action_->setObjectName(ui::IdName(kAction));
    for (const char* action : kActions) action_->addItem(QString::fromUtf8(action));
    ruleRemapSource_ = new QCheckBox(QStringLiteral("Remap Source IP (from K700)"), frame);
    ruleRemapSource_->setObjectName(ui::IdName(kRuleRemapSource));
    fields->addWidget(label("Original IP"), 0, 0);
    fields->addWidget(originalIp_, 0, 1);
    fields->addWidget(originalPortLabel_, 0, 2);
    fields->addWidget(originalPort_, 0, 3);
    fields->addWidget(label("New IP"), 1, 0);
    fields->addWidget(newIp_, 1, 1);
    fields->addWidget(newPortLabel_, 1, 2);
    fields->addWidget(newPort_, 1, 3);
    fields->addWidget(label("Mask"), 2, 0);
    fields->addWidget(mask_, 2, 1);
    fields->addWidget(gatewayLabel_, 2, 2);
    fields->addWidget(gateway_, 2, 3);
    fields->addWidget(label("TTL"), 3, 0);
    fields->addWidget(ttl_, 3, 1);
    fields->addWidget(label("Action"), 4, 0);
    fields->addWidget(action_, 4, 1);
    fields->addWidget(ruleRemapSource_, 5, 0, 1, 4);
    // Column 4 holds no widget and takes the spare width, which keeps the fields together at the
    // left when the dialog is widened.
    fields->setColumnStretch(4, 1);
    top->addWidget(frame, 1);

    auto* ruleButtons = new QVBoxLayout;
    QPushButton* add = Button(this, kAddButton, "Add New Rule");
    changeButton_ = Button(this, kChangeButton, "Change Selected Rule");
    QPushButton* remove = Button(this, kDeleteButton, "Delete");
    QPushButton* removeAll = Button(this, kDeleteAllButton, "Delete All");
    for (QPushButton* button : {add, changeButton_, remove, removeAll}) ruleButtons->addWidget(button);
    ruleButtons->addStretch();
    top->addLayout(ruleButtons);
    layout->addLayout(top);

    list_ = new QTreeWidget(this);
    list_->setObjectName(ui::IdName(kRuleList));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    // Several lines can be selected for deleting; OnChangeRule and OnRuleClick check for
    // themselves that exactly one is.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With this policy the list emits customContextMenuRequested instead of handling the menu
    // itself; OnRuleRightClick relies on that signal.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->header()->setDefaultAlignment(Qt::AlignLeft);
    list_->header()->setStretchLastSection(false);
    layout->addWidget(list_, 1);

    QDialogButtonBox* buttons = ui::ApplyExitButtons(*this, kApplyButton);
    layout->addWidget(buttons);

    itemMenu_ = new QMenu(this);
    QAction* menuDelete = itemMenu_->addAction(QStringLiteral("Delete"));
    menuDelete->setObjectName(ui::IdName(kMenuDelete));

    connect(add, &QPushButton::clicked, this, &CIPRemapDlg::OnAddRule);
    connect(changeButton_, &QPushButton::clicked, this, &CIPRemapDlg::OnChangeRule);
    connect(remove, &QPushButton::clicked, this, &CIPRemapDlg::OnDeleteRules);
    connect(removeAll, &QPushButton::clicked, this, &CIPRemapDlg::OnDeleteAll);
    // The accepting button leads to OnApply and not to accept, so the dialog stays open when the
    // upload fails.
    connect(buttons, &QDialogButtonBox::accepted, this, &CIPRemapDlg::OnApply);
    // Qt emits clicked for the operator's action but not for setChecked, so SetDevice can set the
    // box without starting OnEnableMapping.
    connect(enableMapping_, &QCheckBox::clicked, this, &CIPRemapDlg::OnEnableMapping);
    // Both signals are needed. A selection made by keyboard brings no click, while a click on the
    // line already selected changes no selection, yet has to refill the fields and enable "Change
    // Selected Rule" again after OnAddRule turned it off.
    connect(list_, &QTreeWidget::itemClicked, this, &CIPRemapDlg::OnRuleClick);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CIPRemapDlg::OnRuleClick);
    connect(list_, &QTreeWidget::customContextMenuRequested, this, &CIPRemapDlg::OnRuleRightClick);
    connect(menuDelete, &QAction::triggered, this, &CIPRemapDlg::OnDeleteRules);
}

// Loads the dialog for a receiver and drops whatever was edited before. A null receiver is
// allowed: the list then has no columns and no rules, and ruleRows is 0, so OnAddRule finds the
// table full.
void CIPRemapDlg::SetDevice(ReceiverDevice* receiver)
{
    ui::WaitCursor wait;
    device = receiver;
    changed = false;
    capabilities_ = device ? RemapCapabilities::Of(*device) : RemapCapabilities{};
    const RemapCapabilities& c = capabilities_;

    // columnIds_ and titles grow together, so an id's position in columnIds_ is its column number
    // in the list.
    columnIds_.clear();
    QStringList titles;
    for (const Column& column : kColumns) {
        if (!device || !device->HasParam(column.id)) continue;
        columnIds_.push_back(column.id);
        titles << QString::fromUtf8(column.title);
    }
    list_->clear();
    list_->setColumnCount(static_cast<int>(titles.size()));
    list_->setHeaderLabels(titles);

    originalIp_->Clear();
    newIp_->Clear();
    gateway_->Clear();
    mask_->SetAddress(0xffffffffu);
    action_->setCurrentIndex(0);
    ttl_->setText(QStringLiteral("1"));
    ruleRemapSource_->setChecked(false);
    changeButton_->setEnabled(false);
    // The per-rule source remapping takes the place of the table-wide switch.
    tableRemapSource_->setVisible(c.multicastSource && !c.sourceRemap);
    tableRemapSource_->setEnabled(c.multicastSource && !c.sourceRemap);
    ruleRemapSource_->setVisible(c.sourceRemap);
    ruleRemapSource_->setEnabled(c.sourceRemap);
    for (QWidget* port : {static_cast<QWidget*>(originalPortLabel_), static_cast<QWidget*>(originalPort_)})
        port->setVisible(c.originalPort);
    for (QWidget* port : {static_cast<QWidget*>(newPortLabel_), static_cast<QWidget*>(newPort_)})
        port->setVisible(c.newPort);
    gatewayLabel_->setVisible(c.gateway);
    gateway_->setVisible(c.gateway);

    rules_.clear();
    // The reported size is held between 0 and kMaxRules, so a negative or oversized value cannot
    // drive the row loop or the limit in OnAddRule.
    ruleRows = device ? std::clamp(CurrentShort(*device, SIZE_IP_REMAP_LIST), 0, kMaxRules) : 0;
    if (device && CurrentShort(*device, IP_REMAP_ENABLE) != 0) {
        enableMapping_->setChecked(true);
        tableRemapSource_->setChecked(c.multicastSource && CurrentShort(*device, MCAST_SOURCE_REMAP) != 0);
    } else {
        enableMapping_->setChecked(false);
        tableRemapSource_->setChecked(false);
        // While mapping is off the table-wide switch is cleared and locked, the same state
        // OnEnableMapping produces. This has to follow the setEnabled above, which looks at the
        // model alone.
        tableRemapSource_->setEnabled(false);
    }
    for (int row = 0; device && row < ruleRows; ++row) {
        // Held until the end of this pass, since the values are read through pointers into the
        // device; it also keeps the texts of one row together. It is released between rows.
        auto lock = device->LockValues();
        const ParamValue* original = device->GetTableValue(ORIGINAL_IP, row, false);
        // A row that holds no rule (or that the receiver never reported) is free.
        if (!original->IsValid() || original->Text() == "0.0.0.0" || original->Text().empty()) continue;
        const auto text = [&](int id) {
            if (!device->HasParam(id)) return std::string();
            const ParamValue* value = device->GetTableValue(id, row, true);
            // Action and source remapping are the two parameters shown by name; the others show
            // their value's text directly.
            if (id != IP_REMAP_ACTION && id != SOURCE_SOURCE_REMAP) return value->Text();
            // A value without a display name shows its number.
            const std::string name = device->FormatParamValue(id, value->AsShort());
            return name.empty() ? value->Text() : name;
        };
        // The initializer is positional: its order must stay that of RemapRule's members, or texts
        // land in the wrong field without a compile error, as they are all strings.
        rules_.push_back({text(ORIGINAL_IP), text(ORIGINAL_PORT), text(NEW_IP), text(NEW_PORT), text(IP_REMAP_MASK),
                          text(IP_REMAP_TTL), text(IP_REMAP_ACTION), text(SOURCE_SOURCE_REMAP),
                          text(IP_REMAP_GATEWAY)});
    }
    ShowRules();
    // The dialog opens at the size the model's columns, rules and fields need; rules added later
    // scroll.
    list_->setMinimumWidth(FitColumns());
    adjustSize();
    originalIp_->SetFocusToAddress();
}

// The line must already exist in both list_ and rules_, so callers add the rule and the item
// first.
void CIPRemapDlg::ShowRule(int line)
{
    QTreeWidgetItem* item = list_->topLevelItem(line);
    const RemapRule& rule = rules_[static_cast<size_t>(line)];
    int column = 0;
    // column advances for shown columns alone, so a parameter the model lacks leaves no gap.
    for (const Column& spec : kColumns)
        if (std::find(columnIds_.begin(), columnIds_.end(), spec.id) != columnIds_.end())
            item->setText(column++, QString::fromStdString(rule.*spec.text));
    FitColumns();
}

void CIPRemapDlg::ShowRules()
{
    list_->clear();
    for (size_t line = 0; line < rules_.size(); ++line) {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        new QTreeWidgetItem(list_);
        ShowRule(static_cast<int>(line));
    }
    FitColumns();
}

// Returns the width that SetDevice uses as the list's minimum; other callers want just the
// refitted columns.
int CIPRemapDlg::FitColumns()
{
    // Each shown column at least its given width, wider where its title or texts need it.
    std::vector<int> least;
    // Holds one entry per shown column in the list's order, leaving out the widths of columns this
    // model does not have.
    for (const Column& spec : kColumns)
        if (std::find(columnIds_.begin(), columnIds_.end(), spec.id) != columnIds_.end()) least.push_back(spec.width);
    return ui::FitColumns(*list_, least);
}

// The line numbers come out in ascending order, which OnDeleteRules depends on when it walks them
// backwards.
std::vector<int> CIPRemapDlg::SelectedLines() const
{
    std::vector<int> lines;
    for (int line = 0; line < list_->topLevelItemCount(); ++line)
        if (list_->topLevelItem(line)->isSelected()) lines.push_back(line);
    return lines;
}

// Gathers the fields and has CheckRuleFields judge them. On a refusal the message has been shown
// by the time this returns empty, so callers simply stop.
std::optional<RemapRule> CIPRemapDlg::ReadRuleFields()
{
    RemapRuleEntry entry;
    entry.originalIp = AddressOf(originalIp_);
    entry.newIp = AddressOf(newIp_);
    entry.mask = AddressOf(mask_);
    entry.gateway = AddressOf(gateway_);
    // Positional too: original address, new address, mask, gateway.
    entry.partlyFilled = {originalIp_->IsPartlyFilled(), newIp_->IsPartlyFilled(), mask_->IsPartlyFilled(),
                          gateway_->IsPartlyFilled()};
    entry.originalPort = originalPort_->text().toStdString();
    entry.newPort = newPort_->text().toStdString();
    entry.ttl = ttl_->text().toStdString();
    entry.action = action_->currentText().toStdString();
    entry.remapSource = ruleRemapSource_->isChecked();
    std::variant<RemapRule, std::string> checked = CheckRuleFields(entry, capabilities_);
    if (const std::string* message = std::get_if<std::string>(&checked)) {
        ui::ShowMessage(this, *message, "ERROR");
        return std::nullopt;
    }
    return std::get<RemapRule>(std::move(checked));
}

// Two rules match when original address, new address and mask are equal; rules that differ just in
// port, TTL or action still count as duplicates. skip is the line being replaced, or -1 to compare
// against the whole list.
bool CIPRemapDlg::MatchesAnother(const RemapRule& rule, int skip) const
{
    // With a gateway the same destinations may be mapped more than once.
    if (capabilities_.gateway) return false;
    for (size_t line = 0; line < rules_.size(); ++line) {
        const RemapRule& other = rules_[line];
        if (static_cast<int>(line) != skip && other.originalIp == rule.originalIp && other.newIp == rule.newIp &&
            other.mask == rule.mask)
            return true;
    }
    return false;
}

void CIPRemapDlg::OnAddRule()
{
    // The button stays off, even though a line may still be selected, until the next click or
    // change of selection runs OnRuleClick.
    changeButton_->setEnabled(false);
    const std::optional<RemapRule> rule = ReadRuleFields();
    if (!rule) return;
    if (MatchesAnother(*rule, -1)) {
        ui::ShowMessage(this, kDuplicate, "ERROR");
        return;
    }
    // At most 16 rules, and never more than the receiver's table has rows.
    if (static_cast<int>(rules_.size()) >= ruleRows) {
        ui::ShowMessage(this, "The table is full!", "ERROR");
        return;
    }
    changed = true;
    // The rule goes in before the item is shown, because ShowRule reads it from rules_ at the new
    // last line.
    rules_.push_back(*rule);
    new QTreeWidgetItem(list_);
    ShowRule(static_cast<int>(rules_.size()) - 1);
}

void CIPRemapDlg::OnChangeRule()
{
    // The selection is read again here instead of trusting the button's state, and is settled
    // before the fields are checked.
    const std::vector<int> selected = SelectedLines();
    if (selected.size() != 1) {
        ui::ShowMessage(this, "You must select a single rule from the list.", "ERROR");
        return;
    }
    const std::optional<RemapRule> rule = ReadRuleFields();
    if (!rule) return;
    // The line changed is the one selected, whichever way it was selected.
    const int line = selected.front();
    // The line itself is left out of the comparison; otherwise changing just the TTL of a rule
    // would be refused as a duplicate of its old self.
    if (MatchesAnother(*rule, line)) {
        ui::ShowMessage(this, kDuplicate, "ERROR");
        return;
    }
    changed = true;
    rules_[static_cast<size_t>(line)] = *rule;
    ShowRule(line);
    changeButton_->setEnabled(false);
}

void CIPRemapDlg::OnDeleteRules()
{
    const std::vector<int> selected = SelectedLines();
    if (selected.empty()) {
        ui::ShowMessage(this, "No rows are selected!", "ERROR");
        return;
    }
    changed = true;
    for (auto line = selected.rbegin(); line != selected.rend(); ++line) {
        rules_.erase(rules_.begin() + *line);
        // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
        delete list_->takeTopLevelItem(*line);
    }
    changeButton_->setEnabled(false);
}

// Asks nothing, since the receiver keeps its rules until "Apply". changed is set even when the
// list was already empty.
void CIPRemapDlg::OnDeleteAll()
{
    rules_.clear();
    list_->clear();
    changed = true;
    changeButton_->setEnabled(false);
}

void CIPRemapDlg::OnEnableMapping()
{
    // Leaves the table-wide switch alone on models where SetDevice has hidden it.
    if (!capabilities_.multicastSource || capabilities_.sourceRemap) return;
    if (enableMapping_->isChecked()) {
        tableRemapSource_->setEnabled(true);
    } else {
        // Clearing the box as well as locking it makes OnApply send 0 for it. Enabling mapping
        // again does not bring the old check back.
        tableRemapSource_->setChecked(false);
        tableRemapSource_->setEnabled(false);
    }
}

// One click can arrive through both connected signals; a second run fills in the same values. With
// no line or several selected the fields keep their contents.
void CIPRemapDlg::OnRuleClick()
{
    const std::vector<int> selected = SelectedLines();
    changeButton_->setEnabled(selected.size() == 1);
    if (selected.size() == 1) FillFields(rules_[static_cast<size_t>(selected.front())]);
}

void CIPRemapDlg::FillFields(const RemapRule& rule)
{
    ShowAddress(originalIp_, rule.originalIp);
    ShowAddress(newIp_, rule.newIp);
    ShowAddress(mask_, rule.mask);
    if (capabilities_.gateway) ShowAddress(gateway_, rule.gateway);
    originalPort_->setText(QString::fromStdString(rule.originalPort));
    newPort_->setText(QString::fromStdString(rule.newPort));
    ttl_->setText(QString::fromStdString(rule.ttl));
    // The lookup is by text, so an action shown as a bare number, for want of a name, finds no
    // entry and leaves the box without a choice.
    action_->setCurrentIndex(action_->findText(QString::fromStdString(rule.action)));
    // An empty text, as loaded from a model without this parameter, is meant to differ from the
    // name for "on".
    ruleRemapSource_->setChecked(rule.remapSource == SourceRemapName(true));
}

void CIPRemapDlg::OnRuleRightClick(const QPoint& position)
{
    // The position is relative to the list's viewport, below the header, so it is mapped from
    // there and not from the list. No menu opens over empty space.
    if (list_->itemAt(position)) itemMenu_->popup(list_->viewport()->mapToGlobal(position));
}

// Undoes the naming done in SetDevice, since the table is written with numbers. A value that was
// shown as 7 because it had no name goes back as 7. Needs a device, which OnApply has checked.
std::string CIPRemapDlg::ValueOfName(int id, const std::string& text)
{
    const int value = device->ParseParamValue(id, text);
    if (value >= 0) return std::to_string(value);
    // A value the receiver reported without a name keeps its number; anything else is none.
    if (const std::optional<long> number = ParseDigits(text)) return std::to_string(*number);
    return "0";
}

void CIPRemapDlg::OnApply()
{
    if (!device) return;
    changeButton_->setEnabled(false);
    ReceiverDevice& d = *device;
    d.SetParam(IP_REMAP_ENABLE, enableMapping_->isChecked() ? "1" : "0");
    d.SetParam(MCAST_SOURCE_REMAP, tableRemapSource_->isChecked() ? "1" : "0");
    // The rows as the receiver has them now; no rule goes beyond them.
    const int rows = std::clamp(CurrentShort(d, SIZE_IP_REMAP_LIST), 0, kMaxRules);
    const int lines = std::min(static_cast<int>(rules_.size()), rows);
    const RemapCapabilities& c = capabilities_;
    for (int row = 0; row < lines; ++row) {
        const RemapRule& rule = rules_[static_cast<size_t>(row)];
        d.SetTableValue(ORIGINAL_IP, row, rule.originalIp);
        if (c.originalPort) d.SetTableValue(ORIGINAL_PORT, row, rule.originalPort);
        d.SetTableValue(NEW_IP, row, rule.newIp);
        if (c.newPort) d.SetTableValue(NEW_PORT, row, rule.newPort);
        d.SetTableValue(IP_REMAP_MASK, row, rule.mask);
        d.SetTableValue(IP_REMAP_TTL, row, rule.ttl);
        d.SetTableValue(IP_REMAP_ACTION, row, ValueOfName(IP_REMAP_ACTION, rule.action));
        if (c.sourceRemap) d.SetTableValue(SOURCE_SOURCE_REMAP, row, ValueOfName(SOURCE_SOURCE_REMAP, rule.remapSource));
        if (c.gateway) d.SetTableValue(IP_REMAP_GATEWAY, row, rule.gateway);
    }
    // Zeroing the original address is enough to free a row, as SetDevice skips such rows whatever
    // else they hold. With 3 rules in a table of 16, rows 3 to 15 are cleared, including those of
    // deleted rules.
    for (int row = lines; row < rows; ++row) d.SetTableValue(ORIGINAL_IP, row, "0.0.0.0");
    // Three outcomes: no value when the apply did not go out, false when the upload failed, true
    // on success. The first two keep the dialog open with the rules intact.
    const std::optional<bool> applied = ui::RunBeside(&d, [&d] { return d.ApplyConfig(0); });
    if (!applied || !*applied) {
        // What this apply staged stays until the operator leaves: Exit asks, and Yes discards it.
        changed = true;
        // Nothing went out after a refused edit, which has said why.
        if (applied) ui::ShowMessage(this, "Unable to upload the new IP Remap Rules to the receiver!\n", "Error");
        return;
    }
    ui::ShowMessage(this, "New configuration successfully applied", "Success", ui::Icon::Information);
    changed = false;
    accept();
}

// Qt sends Escape and the window's close box here as well, so the question covers every way of
// leaving without a successful apply. Answering No returns before QDialog::reject, and the dialog
// stays.
void CIPRemapDlg::reject()
{
    if (changed) {
        if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return;
        // Drops values that a failed OnApply left staged in the device, so they do not go out with
        // a later apply.
        if (device) device->DiscardChanges();
        changed = false;
    }
    QDialog::reject();
}

void CIPRemapDlg::keyPressEvent(QKeyEvent* event)
{
    // Other keys go to QDialog, which is what turns Escape into reject. Enter must not get there,
    // as QDialog would press its default button.
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter presses the button that has the focus ("Apply" ends the dialog once the receiver took
    // the rules) and does nothing elsewhere.
    ui::PressFocusedButton(*this);
}
