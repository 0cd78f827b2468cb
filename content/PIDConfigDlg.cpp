/*
 * Edits which PIDs the receiver forwards, to which destinations and with which fixed keys, or has
 * it forward the whole stream. The device's pending values hold the state. Two trees show it, one
 * from the PID side and one from the destination side, and handlers find a table row by reading
 * the PID or address back from an item's text. Edits are staged at once, then the trees are
 * patched or rebuilt by FillTrees, which ends the life of all earlier items. SetDevice opens a
 * run; OnApply sends what is staged and OnCancel discards it.
 */
#include "content/PIDConfigDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <climits>

#include "content/DialogControls.h"
#include "content/EditorTables.h"
#include "content/FixedKeyDlg.h"
#include "content/FixedKeyTable.h"
#include "content/KeyIcons.h"
#include "content/KeyManagementDialog.h"
#include "content/TypedNumbers.h"
#include "core/FixedKeyExchange.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverText.h"
#include "core/TextFormat.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/IconButton.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

// 8191 in a row's PID cell marks the row as free, so 8190 is the largest PID that can be entered.
constexpr int kEmptyPid = 8191;
constexpr int kLargestPid = 8190;
// The destinations of a PID are bits of one 16-bit mask, so only destination rows 0 to 15 can be
// mapped.
constexpr int kMaskWidth = 16;
const char* const kEntireStream = "Entire Transport Stream";
const char* const kEntireStreamMinusNulls = "Entire Transport Stream Minus NULL PID";
const char* const kLowPort =
    "Port values below 1024 are typically reserved for common services,\nwhich may block us from using them.\n\nDo "
    "you still wish to proceed?";

// A typed PID: hexadecimal after a leading "0x" (more than the prefix), else decimal digits.
std::optional<long> ReadTypedPid(const std::string& text)
{
    // "0x64" gives 100. The size test keeps a bare "0x" from the parser, and the line after this
    // block refuses it. The INT_MAX bound matters because callers cast the result to int.
    if (text.size() > 2 && text.starts_with("0x")) {
        const std::optional<uint32_t> value = ParseTypedNumber(text);
        return value && *value <= INT_MAX ? std::optional<long>(*value) : std::nullopt;
    }
    if (text.starts_with("0x")) return std::nullopt;
    const std::optional<uint32_t> value = ParseTypedNumber(text);
    return value && *value <= INT_MAX ? std::optional<long>(*value) : std::nullopt;
}

// ReadTreeItem relies on the number at the start of this text and TakePidItem on the word MPE in
// it, so a change of the format has to be carried into both.
std::string PidItemText(int pid, bool raw)
{
    return NumberWithHex(static_cast<uint16_t>(pid)) + (raw ? "  RAW" : "  MPE");
}

std::string DestinationText(const std::array<int, 4>& a, int port)
{
    return FormatText("%d.%d.%d.%d:%u", a[0], a[1], a[2], a[3], static_cast<unsigned>(port));
}

// The key and key-file buttons: the key icon above an empty caption, raised.
ui::IconButton* KeyButton(QWidget* parent, int id)
{
    auto* button = new ui::IconButton(parent, id);
    button->SetIcons(KeyIcon(keyicons::KeyButton));
    button->SetFlatLook(false);
    button->SetIconPlacement(ui::IconButton::Placement::Above);
    return button;
}

// The output-encryption key states: a closed lock when the key is loaded, an open one when not.
QPixmap LockIcon(bool loaded, const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(loaded ? colour.darker(140) : QColor(140, 140, 140), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the circle.
    // Without a key the arc starts 1.5 pixels higher and the icon turns grey.
    painter.drawArc(QRectF(4, loaded ? 1.5 : 0, 8, 9), 0, 180 * 16);
    painter.setBrush(loaded ? colour : QColor(200, 200, 200));
    painter.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.5, 1.5);
    return pixmap;
}

}  // namespace

// Empty when the item names no destination, so the result matches no real address.
std::string TreeItemName::AddressText() const
{
    if (!address) return {};
    const auto& a = *address;
    return FormatText("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

TreeItemName ReadTreeItem(const std::string& text)
{
    TreeItemName name;
    if (text.find(':') != std::string::npos) {
        // "%d%c%d%c%d%c%d%c%d": four numbers and the port, each after one separator character.
        std::array<int, 5> numbers{};
        const char* at = text.data();
        const char* end = text.data() + text.size();
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (i > 0) {
                // A text that ends too early returns with nothing set: address and port are
                // assigned only after all five numbers were read.
                if (at == end) return name;
                ++at;
            }
            const auto [stop, error] = std::from_chars(at, end, numbers[i]);
            if (error != std::errc()) return name;
            at = stop;
        }
        name.address = std::array<int, 4>{numbers[0], numbers[1], numbers[2], numbers[3]};
        name.port = numbers[4];
        return name;
    }
    int pid = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    (void)stop;
    if (error == std::errc()) name.pid = pid;
    return name;
}

std::optional<DropMapping> MappingOfDrop(const std::string& dragged, const std::string& drop)
{
    const TreeItemName first = ReadTreeItem(dragged);
    const TreeItemName second = ReadTreeItem(drop);
    std::optional<int> pid = first.pid ? first.pid : second.pid;
    const TreeItemName& destination = first.address ? first : second;
    if (!pid || !destination.address || (first.pid && second.pid) || (first.address && second.address))
        return std::nullopt;
    return DropMapping{*pid, *destination.address, destination.port};
}

// Builds all controls once. What depends on the receiver is shown, hidden or enabled by
// OnInitDialog at the start of each run, which is why the encryption controls begin hidden.
CPIDConfigDlg::CPIDConfigDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Content"));
    auto* outer = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    outer->addLayout(layout, 1);
    // The column of groups keeps the width its captions need; the trees take the rest.
    auto* leftColumn = new QWidget(this);
    leftColumn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(leftColumn);

    completeTsBox_ = new QCheckBox(QStringLiteral("Complete TS"), this);
    completeTsBox_->setObjectName(ui::IdName(kCompleteTs));
    tsWithoutNullsBox_ = new QCheckBox(QStringLiteral("TS without NULLs"), this);
    tsWithoutNullsBox_->setObjectName(ui::IdName(kTsWithoutNulls));
    left->addWidget(completeTsBox_);
    left->addWidget(tsWithoutNullsBox_);

    auto* pids = new QGroupBox(QStringLiteral("PIDs"), this);
    auto* pidsColumn = new QVBoxLayout(pids);
    auto* addPidGroup = new QGroupBox(QStringLiteral("Add PID"), pids);
    auto* addPidGrid = new QGridLayout(addPidGroup);
    pidField_ = new QLineEdit(addPidGroup);
    pidField_->setObjectName(ui::IdName(kPidField));
    rawRadio_ = new QRadioButton(QStringLiteral("RAW"), addPidGroup);
    rawRadio_->setObjectName(ui::IdName(kRawRadio));
    mpeRadio_ = new QRadioButton(QStringLiteral("MPE"), addPidGroup);
    mpeRadio_->setObjectName(ui::IdName(kMpeRadio));
    keyButton_ = KeyButton(addPidGroup, kKeyButton);
    addPid_ = PushButton(addPidGroup, kAddPid, "Add");
    addPidGrid->addWidget(new QLabel(QStringLiteral("PID"), addPidGroup), 0, 0);
    addPidGrid->addWidget(pidField_, 0, 1, 1, 2);
    addPidGrid->addWidget(keyButton_, 0, 3, 2, 1);
    addPidGrid->addWidget(rawRadio_, 1, 1);
    addPidGrid->addWidget(mpeRadio_, 1, 2);
    addPidGrid->addWidget(addPid_, 2, 1, 1, 3);
    pidsColumn->addWidget(addPidGroup);
    auto* pidButtons = new QHBoxLayout;
    deletePid_ = PushButton(pids, kDeletePid, "Delete");
    deleteAllPids_ = PushButton(pids, kDeleteAllPids, "Delete All PIDs");
    pidButtons->addWidget(deletePid_);
    pidButtons->addWidget(deleteAllPids_);
    pidsColumn->addLayout(pidButtons);
    auto* remember = new QCheckBox(QStringLiteral("Remember Keys"), pids);
    remember->setObjectName(ui::IdName(kRememberKeys));
    remember->setEnabled(false);
    remember->hide();
    left->addWidget(pids);

    auto* destinations = new QGroupBox(QStringLiteral("Destinations"), this);
    auto* destinationsColumn = new QVBoxLayout(destinations);
    auto* addDestinationGroup = new QGroupBox(QStringLiteral("Add Destination"), destinations);
    auto* addDestinationGrid = new QGridLayout(addDestinationGroup);
    address_ = new ui::IpAddressEdit(addDestinationGroup);
    address_->setObjectName(ui::IdName(kAddressField));
    port_ = new QLineEdit(addDestinationGroup);
    port_->setObjectName(ui::IdName(kPortField));
    addDestination_ = PushButton(addDestinationGroup, kAddDestination, "Add");
    addDestinationGrid->addWidget(new QLabel(QStringLiteral("IP"), addDestinationGroup), 0, 0);
    addDestinationGrid->addWidget(address_, 0, 1);
    addDestinationGrid->addWidget(new QLabel(QStringLiteral("Port"), addDestinationGroup), 1, 0);
    addDestinationGrid->addWidget(port_, 1, 1);
    addDestinationGrid->addWidget(addDestination_, 2, 1);
    destinationsColumn->addWidget(addDestinationGroup);
    auto* destinationButtons = new QHBoxLayout;
    QPushButton* deleteDestination = PushButton(destinations, kDeleteDestination, "Delete");
    QPushButton* deleteAllDestinations = PushButton(destinations, kDeleteAllDestinations, "Delete All Destinations");
    destinationButtons->addWidget(deleteDestination);
    destinationButtons->addWidget(deleteAllDestinations);
    destinationsColumn->addLayout(destinationButtons);
    left->addWidget(destinations);

    encryption_ = new QGroupBox(QStringLiteral("Output Encryption"), this);
    encryption_->setObjectName(ui::IdName(kEncryptionGroup));
    auto* encryptionGrid = new QGridLayout(encryption_);
    iterationsLabel_ = new QLabel(QStringLiteral("Iterations (1-99)"), encryption_);
    iterationsLabel_->setObjectName(ui::IdName(kIterationsLabel));
    iterations_ = new QLineEdit(encryption_);
    iterations_->setObjectName(ui::IdName(kIterations));
    // The filter notices when the field loses the focus and has the number checked then.
    iterations_->installEventFilter(this);
    keyFile_ = KeyButton(encryption_, kKeyFileButton);
    cryptV1_ = new QRadioButton(QStringLiteral("Crypt v1"), encryption_);
    cryptV1_->setObjectName(ui::IdName(kCryptV1));
    cryptV2_ = new QRadioButton(QStringLiteral("Crypt v2"), encryption_);
    cryptV2_->setObjectName(ui::IdName(kCryptV2));
    // Without auto-exclusion a click neither unchecks the other button nor keeps this one checked.
    // OnCryptV1 and OnCryptV2 therefore set both again from cipherVersion.
    cryptV1_->setAutoExclusive(false);
    cryptV2_->setAutoExclusive(false);
    rsaIcon_ = new QLabel(encryption_);
    rsaIcon_->setObjectName(ui::IdName(kRsaIcon));
    csIcon_ = new QLabel(encryption_);
    csIcon_->setObjectName(ui::IdName(kCsIcon));
    encryptionGrid->addWidget(iterationsLabel_, 0, 0);
    encryptionGrid->addWidget(iterations_, 0, 1);
    encryptionGrid->addWidget(keyFile_, 0, 2, 2, 1);
    encryptionGrid->addWidget(cryptV1_, 1, 0);
    encryptionGrid->addWidget(cryptV2_, 1, 1);
    encryptionGrid->addWidget(rsaIcon_, 2, 0);
    encryptionGrid->addWidget(csIcon_, 2, 1);
    left->addWidget(encryption_);
    for (QWidget* control : std::initializer_list<QWidget*>{encryption_, iterationsLabel_, iterations_, keyFile_,
                                                            cryptV1_, cryptV2_, rsaIcon_, csIcon_})
        control->hide();
    left->addStretch();
    QDialogButtonBox* buttons = ui::ApplyExitButtons(*this, kApply);
    apply_ = buttons->findChild<QPushButton*>(ui::IdName(kApply));
    left->addWidget(buttons);

    // Builds one tree with its button and stores both in the members passed by reference. The
    // event filter goes on the viewport because that inner widget, not the tree itself, receives
    // the mouse events.
    const auto treeColumn = [this, layout](int expandId, int treeId, QPushButton*& expand, QTreeWidget*& tree) {
        auto* column = new QVBoxLayout;
        expand = PushButton(this, expandId, "Expand All");
        column->addWidget(expand, 0, Qt::AlignLeft);
        tree = new QTreeWidget(this);
        tree->setObjectName(ui::IdName(treeId));
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(true);
        tree->setIconSize(QSize(24, 16));
        tree->setMinimumWidth(230);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        tree->viewport()->installEventFilter(this);
        column->addWidget(tree, 1);
        layout->addLayout(column, 1);
        return column;
    };
    treeColumn(kExpandPids, kPidTree, expandPids_, pidTree_);
    treeColumn(kExpandDestinations, kDestinationTree, expandDestinations_, destinationTree_);
    outer->addWidget(new QLabel(
        QStringLiteral("Right Click For Item Menu,  Drag and Drop to Map PIDs to Destinations or Destinations to PIDs"),
        this), 0, Qt::AlignRight);

    // Builds a menu from pairs of text and handler. A null text makes a separator, whose handler
    // is not looked at.
    const auto menu = [this](int id, std::initializer_list<std::pair<const char*, void (CPIDConfigDlg::*)()>> items) {
        auto* made = new QMenu(this);
        made->setObjectName(ui::IdName(id));
        for (const auto& [text, slot] : items) {
            if (!text) {
                made->addSeparator();
                continue;
            }
            connect(made->addAction(QString::fromUtf8(text)), &QAction::triggered, this, slot);
        }
        return made;
    };
    pidMenu_ = menu(kPidMenu, {{"RAW", &CPIDConfigDlg::OnMenuRaw},
                               {"MPE", &CPIDConfigDlg::OnMenuMpe},
                               {nullptr, nullptr},
                               {"Delete", &CPIDConfigDlg::OnMenuDelete}});
    itemMenu_ = menu(kItemMenu, {{"Delete", &CPIDConfigDlg::OnMenuDelete}});
    keyMenu_ = menu(kKeyMenu, {{"Add/Edit Fixed Keys", &CPIDConfigDlg::OnFixedKeys},
                               {"Delete Odd Fixed Key", &CPIDConfigDlg::OnDeleteOddKey},
                               {"Delete Even Fixed Key", &CPIDConfigDlg::OnDeleteEvenKey}});

    connect(completeTsBox_, &QCheckBox::clicked, this, &CPIDConfigDlg::OnCompleteTs);
    connect(tsWithoutNullsBox_, &QCheckBox::clicked, this, &CPIDConfigDlg::OnTsWithoutNulls);
    connect(rawRadio_, &QRadioButton::clicked, this, &CPIDConfigDlg::OnRawRadio);
    connect(mpeRadio_, &QRadioButton::clicked, this, &CPIDConfigDlg::OnMpeRadio);
    connect(keyButton_, &QToolButton::clicked, this, &CPIDConfigDlg::OnFixedKeys);
    connect(addPid_, &QPushButton::clicked, this, &CPIDConfigDlg::OnAddPid);
    connect(deletePid_, &QPushButton::clicked, this, &CPIDConfigDlg::OnDeletePid);
    connect(deleteAllPids_, &QPushButton::clicked, this, &CPIDConfigDlg::OnDeleteAllPids);
    connect(addDestination_, &QPushButton::clicked, this, &CPIDConfigDlg::OnAddDestination);
    connect(deleteDestination, &QPushButton::clicked, this, &CPIDConfigDlg::OnDeleteDestination);
    connect(deleteAllDestinations, &QPushButton::clicked, this, &CPIDConfigDlg::OnDeleteAllDestinations);
    connect(keyFile_, &QToolButton::clicked, this, &CPIDConfigDlg::OnLoadKeyFile);
    connect(cryptV1_, &QRadioButton::clicked, this, &CPIDConfigDlg::OnCryptV1);
    connect(cryptV2_, &QRadioButton::clicked, this, &CPIDConfigDlg::OnCryptV2);
    connect(expandPids_, &QPushButton::clicked, this, &CPIDConfigDlg::OnExpandPids);
    connect(expandDestinations_, &QPushButton::clicked, this, &CPIDConfigDlg::OnExpandDestinations);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPIDConfigDlg::OnApply);
    // textChanged also fires when code changes the text, so filling or clearing the field reloads
    // the key texts just as typing does.
    connect(pidField_, &QLineEdit::textChanged, this, [this] {
        if (hasFixedKeys) OnPidChange();
    });
    ui::KeepTitleVisible(*this);
}

CPIDConfigDlg::~CPIDConfigDlg() = default;

QMenu* CPIDConfigDlg::Menu(int id) const
{
    switch (id) {
        case kPidMenu: return pidMenu_;
        case kItemMenu: return itemMenu_;
        case kKeyMenu: return keyMenu_;
        default: return nullptr;
    }
}

// Starts a run. The dialog object is kept between runs, so everything left from the last one is
// reset in OnInitDialog.
void CPIDConfigDlg::SetDevice(ReceiverDevice* receiver)
{
    device = receiver;
    OnInitDialog();
}

// Takes the device lock itself; the callers here use it outside their own locked blocks. The same
// holds for PendingText.
std::string CPIDConfigDlg::Pending(int id, int row)
{
    auto lock = device->LockValues();
    return device->GetTableValue(id, row, true)->ToString();
}

std::string CPIDConfigDlg::PendingText(int id)
{
    auto lock = device->LockValues();
    return device->GetParam(id, true)->ToString();
}

// Copies the fields into the members. The PID text comes first and stays taken even when one of
// the numbers is then refused. On false the message has already been shown, so callers simply
// return.
bool CPIDConfigDlg::UpdateData()
{
    pidText = pidField_->text().toStdString();
    const auto integer = [this](QLineEdit* field, int& member) {
        const std::string text = field->text().toStdString();
        int value = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be one integer. An empty field, "12a" or a number too large for
        // int is refused, and the member keeps its old value.
        if (text.empty() || error != std::errc() || stop != text.data() + text.size()) {
            ui::ShowMessage(this, "Please enter an integer.", "Content");
            field->setFocus();
            return false;
        }
        member = value;
        return true;
    };
    if (!integer(port_, destinationPort)) return false;
    // isHidden tells whether this receiver has the field at all. isVisible would also be false
    // while the dialog is not on the screen.
    if (!iterations_->isHidden() && !integer(iterations_, iterations)) return false;
    return true;
}

void CPIDConfigDlg::UpdateControls()
{
    // Setting the text moves the cursor to the end, so a field that already matches is left alone.
    // A real change fires textChanged and, with fixed keys, runs OnPidChange.
    if (pidField_->text().toStdString() != pidText) pidField_->setText(QString::fromStdString(pidText));
    port_->setText(QString::number(destinationPort));
    iterations_->setText(QString::number(iterations));
    completeTsBox_->setChecked(completeTs != 0);
    tsWithoutNullsBox_->setChecked(tsWithoutNulls != 0);
    cryptV1_->setChecked(!cipherVersion);
    cryptV2_->setChecked(cipherVersion);
}

// --- opening and the trees -------------------------------------------------------------------

void CPIDConfigDlg::OnInitDialog()
{
    ui::WaitCursor wait;
    const auto has = [this](int id) { return device && device->HasParam(id); };
    // Without a device or without the parameter a size is 0, and the loops over that table do
    // nothing.
    const auto size = [this, &has](int id) { return has(id) ? std::max(0, CurrentShort(*device, id)) : 0; };
    pidListSize = size(SIZE_PID_LIST);
    hasFixedKeys = has(SIZE_FIXED_KEY_LIST);
    fixedKeyListSize = size(SIZE_FIXED_KEY_LIST);
    destinationListSize = size(SIZE_DESTINATION_LIST);

    const bool encrypted = has(CIPHER_SABER_ITERATIONS);
    for (QWidget* control : std::initializer_list<QWidget*>{encryption_, iterationsLabel_, iterations_, keyFile_})
        control->setVisible(encrypted);
    iterations = encrypted ? CurrentShort(*device, CIPHER_SABER_ITERATIONS) : 0;
    const bool versions = has(CIPHER_SABER_VERSION);
    cryptV1_->setVisible(versions);
    cryptV2_->setVisible(versions);
    // A receiver with cipher versions but no iterations still needs the group that holds the two
    // buttons.
    if (versions) encryption_->show();
    cipherVersion = versions && CurrentShort(*device, CIPHER_SABER_VERSION) != 0;

    keyButton_->setEnabled(hasFixedKeys);
    // The editor is reused: each run opens with the trees' buttons as a new dialog has them.
    expandPids_->setText(QStringLiteral("Expand All"));
    expandDestinations_->setText(QStringLiteral("Expand All"));
    rawRadio_->setChecked(true);
    mpeRadio_->setChecked(false);
    menuTree = nullptr;
    menuItem = nullptr;
    // Comes before FillTrees, because ending a drag uses the dragged item and FillTrees deletes
    // the items.
    EndDrag();
    dragFromPids = dragFromDestinations = dropOnPids = dropOnDestinations = false;
    changed = tablesChanged = false;
    completeTs = tsWithoutNulls = openingStreamMode = 0;
    pidText.clear();
    destinationPort = 0;
    UpdateControls();
    FillTrees();
    // Can be set only after FillTrees has read the flags: 1 is the complete stream, 2 the stream
    // without nulls, 0 the PID tables. OnStreamBox compares against it to tell whether a switch is
    // a change.
    openingStreamMode = completeTs ? 1 : tsWithoutNulls ? 2 : 0;
    ShowStreamDestination();
    completeTsBox_->setEnabled(has(FORWARD_ALL_FLAG));
    tsWithoutNullsBox_->setEnabled(has(FORWARD_ALL_FLAG));
    ShowKeyStateIcons();
    // Brings the port that ShowStreamDestination has just set into its field; the call inside
    // FillTrees came too early for that.
    UpdateControls();
    // The controls the model shows may need more room than the last run's.
    resize(QDialog::size().expandedTo(sizeHint()));
}

void CPIDConfigDlg::ShowKeyStateIcons()
{
    const auto show = [this](QLabel* label, int id, const QColor& colour) {
        const bool supported = device && device->HasParam(id);
        label->setVisible(supported);
        if (supported) label->setPixmap(LockIcon(CurrentShort(*device, id) != 0, colour));
    };
    show(rsaIcon_, RSA_FLAG, QColor(200, 150, 30));
    show(csIcon_, CS_FLAG, QColor(40, 140, 60));
    // The icons' own hidden state is asked, since the group around them may still be hidden at
    // this point and isVisible would then be false for both.
    if (!rsaIcon_->isHidden() || !csIcon_->isHidden()) encryption_->show();
}

void CPIDConfigDlg::EnablePidControls(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{pidField_, rawRadio_, mpeRadio_, deletePid_, deleteAllPids_, addPid_})
        control->setEnabled(enabled);
}

// The destination fields in stream mode show the stream's destination and the button reads "Change".
void CPIDConfigDlg::ShowStreamDestination()
{
    // The PID controls are off while the whole stream is forwarded, since single PIDs play no part
    // then.
    EnablePidControls(!StreamMode());
    if (StreamMode()) {
        const std::optional<uint32_t> address = ScanStoredAddress(PendingText(STREAM_DESTINATION_IP));
        // A stored text that cannot be read as an address leaves the field blank.
        if (address)
            address_->SetAddress(*address);
        else
            address_->Clear();
        auto lock = device->LockValues();
        destinationPort = static_cast<int>(device->GetParam(STREAM_DESTINATION_PORT, true)->AsLong());
        addDestination_->setText(QStringLiteral("Change"));
    } else {
        address_->Clear();
        destinationPort = 0;
        addDestination_->setText(QStringLiteral("Add"));
    }
}

QTreeWidgetItem* CPIDConfigDlg::PidsRoot() const { return pidTree_->topLevelItem(0); }
QTreeWidgetItem* CPIDConfigDlg::DestinationsRoot() const { return destinationTree_->topLevelItem(0); }

// image is the key state of a PID, from 0 to 3, and picks the icon. Any other value, such as the
// -1 used without fixed keys, leaves the item without one. The parent owns the new item.
QTreeWidgetItem* CPIDConfigDlg::AddItem(QTreeWidgetItem* parent, const std::string& text, int image)
{
    auto* item = new QTreeWidgetItem(parent, QStringList{QString::fromStdString(text)});
    item->setData(0, kImageRole, image);
    if (image >= 0 && image <= 3) {
        static const std::array<int, 4> kIcons = {keyicons::NoKey, keyicons::OddKeyOnly, keyicons::EvenKeyOnly,
                                                  keyicons::BothKeys};
        item->setIcon(0, KeyIcon(kIcons[static_cast<size_t>(image)]));
    }
    return item;
}

void CPIDConfigDlg::FillTrees()
{
    // The highlight and the menu pointers refer to items that are deleted here, so they are reset
    // along with the trees.
    dropHighlight_ = nullptr;
    pidTree_->clear();
    destinationTree_->clear();
    menuTree = nullptr;
    menuItem = nullptr;
    auto* pids = new QTreeWidgetItem(pidTree_, QStringList{QStringLiteral("PIDS")});
    auto* destinations = new QTreeWidgetItem(destinationTree_, QStringList{QStringLiteral("DESTINATIONS")});
    if (!device) return;
    const auto flag = [this](int id) {
        if (!device->HasParam(id)) return 0;
        auto lock = device->LockValues();
        return device->GetParam(id, true)->AsBool() ? 1 : 0;
    };
    // The first flag is set in both stream modes and the second tells them apart: 1 and 1 is the
    // complete stream, 1 and 0 the stream without nulls. The line after the two reads makes sure
    // that only one box is on.
    tsWithoutNulls = flag(FORWARD_ALL_FLAG);
    completeTs = flag(FORWARD_NULLS_FLAG);
    if (completeTs) tsWithoutNulls = 0;
    if (StreamMode()) {
        const char* streamText = completeTs ? kEntireStream : kEntireStreamMinusNulls;
        QTreeWidgetItem* stream = AddItem(pids, streamText);
        int port = 0;
        {
            auto lock = device->LockValues();
            port = static_cast<uint16_t>(device->GetParam(STREAM_DESTINATION_PORT, true)->AsShort());
        }
        // Port 0 means that no destination is set, and the stream is then shown alone.
        if (port != 0) {
            const std::string text = PendingText(STREAM_DESTINATION_IP) + ":" + PendingText(STREAM_DESTINATION_PORT);
            AddItem(stream, text);
            // The inner call adds the destination and the outer one puts the stream under it, the
            // mirror image of the item added above.
            AddItem(AddItem(destinations, text), streamText);
        }
    } else {
        const FixedKeyTable keys(*device, fixedKeyListSize);
        for (int row = 0; row < pidListSize; ++row) {
            int pid = kEmptyPid;
            bool raw = false;
            {
                auto lock = device->LockValues();
                pid = static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort());
                raw = device->GetTableValue(RAW_FORWARD_FLAG, row, true)->AsBool();
            }
            if (pid == kEmptyPid) continue;
            int image = -1;
            if (hasFixedKeys) {
                // An odd key adds 1 and an even key adds 2. With at most one of each for a PID the
                // sum is the icon index: 0 no key, 1 odd only, 2 even only, 3 both.
                int count = 0;
                for (int k = 0; k < fixedKeyListSize; ++k)
                    if (keys.PidOf(k) == pid) count += keys.IsOdd(k) ? 1 : 2;
                image = count;
            }
            QTreeWidgetItem* item = AddItem(pids, PidItemText(pid, raw), image);
            // An MPE PID gets no destinations under it, because its destination is part of the
            // payload.
            if (!raw) continue;
            const uint16_t mask = MaskOf(row);
            // Destination rows from 16 on have no bit in the mask and cannot appear here.
            for (int d = 0; d < std::min(destinationListSize, kMaskWidth); ++d)
                if (mask & DestinationBit(d))
                    AddItem(item, Pending(PID_DESTINATION_IP, d) + ":" + Pending(PID_DESTINATION_PORT, d));
        }
        for (int d = 0; d < destinationListSize; ++d) {
            int port = 0;
            {
                auto lock = device->LockValues();
                // The cast to uint16_t keeps the upper half of the port range positive: a port of
                // 50000 read as a signed 16-bit number would be -15536 and match nothing.
                port = static_cast<uint16_t>(device->GetTableValue(PID_DESTINATION_PORT, d, true)->AsShort());
            }
            if (port == 0) continue;
            QTreeWidgetItem* item = AddItem(destinations, Pending(PID_DESTINATION_IP, d) + ":" + Pending(PID_DESTINATION_PORT, d));
            // A destination in row 16 or later is still listed, but the second condition leaves it
            // without PIDs.
            for (int row = 0; row < pidListSize && d < kMaskWidth; ++row) {
                auto lock = device->LockValues();
                const int pid = static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort());
                // Released before MaskOf, which takes the lock itself.
                lock.unlock();
                // The text here carries no RAW or MPE; the number in front is enough for
                // ReadTreeItem.
                if (pid != kEmptyPid && (MaskOf(row) & DestinationBit(d))) AddItem(item, NumberWithHex(static_cast<uint16_t>(pid)));
            }
        }
    }
    pids->setExpanded(true);
    destinations->setExpanded(true);
    UpdateControls();
}

int CPIDConfigDlg::CountPidItems() const { return PidsRoot() ? PidsRoot()->childCount() : 0; }
int CPIDConfigDlg::CountDestinationItems() const { return DestinationsRoot() ? DestinationsRoot()->childCount() : 0; }

uint16_t CPIDConfigDlg::MaskOf(int row)
{
    auto lock = device->LockValues();
    return static_cast<uint16_t>(device->GetTableValue(DESTINATION_MASK, row, true)->AsShort());
}

// Returns the first row with the PID, or -1. Asked for 8191 it finds the first free row, which is
// how OnAddPid uses it. One lock covers the whole scan, so no row changes under it.
int CPIDConfigDlg::PidRowOf(int pid)
{
    auto lock = device->LockValues();
    for (int row = 0; row < pidListSize; ++row)
        if (static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort()) == pid) return row;
    return -1;
}

// Port and address both have to match, the address as text. A freed row may keep its old address,
// but its port is 0, so it is not found for a destination that has a port.
int CPIDConfigDlg::DestinationRowOf(const std::string& address, int port)
{
    auto lock = device->LockValues();
    for (int row = 0; row < destinationListSize; ++row)
        if (static_cast<uint16_t>(device->GetTableValue(PID_DESTINATION_PORT, row, true)->AsShort()) == port &&
            device->GetTableValue(PID_DESTINATION_IP, row, true)->ToString() == address)
            return row;
    return -1;
}

void CPIDConfigDlg::SetMaskBit(int pidRow, int destinationRow, bool set)
{
    // Callers pass the results of row searches without checking them: -1 on either side, or a
    // destination beyond the 16 bits, changes nothing.
    if (pidRow < 0 || destinationRow < 0 || destinationRow >= kMaskWidth) return;
    // The mask is read, changed in one bit and written back whole, so the PID's other destinations
    // stay.
    uint16_t mask = MaskOf(pidRow);
    mask = set ? static_cast<uint16_t>(mask | DestinationBit(destinationRow))
               : static_cast<uint16_t>(mask & ~DestinationBit(destinationRow));
    device->SetTableValue(DESTINATION_MASK, pidRow, std::to_string(mask));
}

// --- adding ----------------------------------------------------------------------------------

void CPIDConfigDlg::OnAddPid()
{
    if (!device || !UpdateData()) return;
    if (pidText.empty()) {
        ui::ShowMessage(this, "No PID has been entered!", "ERROR");
        return;
    }
    const std::optional<long> pid = ReadTypedPid(pidText);
    // PID 0 is accepted here, whereas OnFixedKeys starts at 1.
    if (!pid || *pid < 0 || *pid > kLargestPid) {
        ui::ShowMessage(this, "Invalid PID value", "Error", ui::Icon::Error);
        return;
    }
    const bool hadPids = CountPidItems() > 0;
    // Room is checked before duplicates, so in a full table even a PID that is already there gets
    // the "Table Full" message.
    if (CountPidItems() >= pidListSize || PidRowOf(kEmptyPid) < 0) {
        ui::ShowMessage(this, "Unable to add PID -- Table Full", "Table Full", ui::Icon::Error);
        return;
    }
    if (PidRowOf(static_cast<int>(*pid)) >= 0) {
        ui::ShowMessage(this, "PID is already there!", "PID Exists", ui::Icon::Error);
    } else {
        const int row = PidRowOf(kEmptyPid);
        const bool raw = rawRadio_->isChecked();
        // The mask and the mode are written along with the PID, so that nothing left in the free
        // row carries over. A new PID starts without destinations.
        device->SetTableValue(PID, row, std::to_string(*pid));
        device->SetTableValue(DESTINATION_MASK, row, "0");
        device->SetTableValue(RAW_FORWARD_FLAG, row, raw ? "1" : "0");
        AddItem(PidsRoot(), PidItemText(static_cast<int>(*pid), raw));
        tablesChanged = changed = true;
    }
    // This also runs for a PID that was already there, so its keys can be staged from the same
    // button. The row has to be staged first, because StageFixedKeys ignores a PID without one.
    // FillTrees then redraws the item with its key icon.
    if (hasFixedKeys) {
        StageFixedKeys();
        FillTrees();
    }
    UpdateControls();
    // The first entry opens the root so that it can be seen; later entries leave the root as the
    // user has it.
    if (!hadPids) PidsRoot()->setExpanded(true);
    pidField_->setFocus();
}

void CPIDConfigDlg::OnAddDestination()
{
    if (!device || !UpdateData()) return;
    std::array<uint8_t, 4> bytes{};
    if (address_->IsBlank()) {
        ui::ShowMessage(this, "No IP address has been entered!", "ERROR");
        return;
    }
    // Port 0 marks a free row, so no destination can have it.
    if (destinationPort == 0) {
        ui::ShowMessage(this, "Port number must be 1-65535!", "ERROR");
        return;
    }
    address_->GetAddress(bytes);
    // All four parts have to be filled in, and the first may not be 0.
    if (bytes[0] == 0 || address_->IsPartlyFilled()) {
        ui::ShowMessage(this, "Invalid IP Address!", "Invalid IP");
        return;
    }
    const std::string address = FormatText("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    if (destinationPort < 1 || destinationPort > 65535) {
        ui::ShowMessage(this, FormatText("Invalid Port! Must be 1-%u.", 65535u), "ERROR", ui::Icon::Error);
        return;
    }
    // A No leaves the fields and the tables as they were.
    if (destinationPort < 1024 && !ui::AskYesNo(this, kLowPort, "Caution")) return;
    const bool hadDestinations = CountDestinationItems() > 0;
    const std::array<int, 4> a = {bytes[0], bytes[1], bytes[2], bytes[3]};
    if (!StreamMode()) {
        int freeRow = -1;
        {
            auto lock = device->LockValues();
            for (int row = 0; row < destinationListSize && freeRow < 0; ++row)
                if (device->GetTableValue(PID_DESTINATION_PORT, row, true)->AsShort() == 0) freeRow = row;
        }
        // At most 16 destinations are allowed, one for each bit of the mask, even when the table
        // has more rows.
        if (CountDestinationItems() >= kMaskWidth || freeRow < 0) {
            ui::ShowMessage(this, "Unable to add Destination -- Table Full", "Table Full", ui::Icon::Error);
            return;
        }
        if (DestinationRowOf(address, destinationPort) >= 0) {
            ui::ShowMessage(this, "Destination is already there!", "Destination Exists", ui::Icon::Error);
        } else {
            device->SetTableValue(PID_DESTINATION_PORT, freeRow, std::to_string(destinationPort));
            device->SetTableValue(PID_DESTINATION_IP, freeRow, address);
            AddItem(DestinationsRoot(), DestinationText(a, destinationPort));
            tablesChanged = changed = true;
        }
    } else {
        // The whole stream has one destination, kept in two parameters instead of a table. It is
        // overwritten, so neither a free row nor a search for duplicates is needed.
        device->SetParam(STREAM_DESTINATION_PORT, std::to_string(destinationPort));
        device->SetParam(STREAM_DESTINATION_IP, address);
        tablesChanged = changed = true;
        FillTrees();
    }
    UpdateControls();
    if (!hadDestinations && DestinationsRoot()) DestinationsRoot()->setExpanded(true);
    address_->SetFocusToAddress();
}

void CPIDConfigDlg::OnRawRadio()
{
    // Both buttons are set explicitly because TakePidItem calls this too, without a click.
    // OnMpeRadio does the same the other way round.
    rawRadio_->setChecked(true);
    mpeRadio_->setChecked(false);
}

void CPIDConfigDlg::OnMpeRadio()
{
    mpeRadio_->setChecked(true);
    rawRadio_->setChecked(false);
}

void CPIDConfigDlg::OnExpandPids()
{
    // The button's caption is the state that is switched. Only the items below the root open or
    // close; the root is opened either way.
    const bool expand = expandPids_->text() != QStringLiteral("Collapse All");
    expandPids_->setText(expand ? QStringLiteral("Collapse All") : QStringLiteral("Expand All"));
    PidsRoot()->setExpanded(true);
    for (int i = 0; i < PidsRoot()->childCount(); ++i) PidsRoot()->child(i)->setExpanded(expand);
}

void CPIDConfigDlg::OnExpandDestinations()
{
    // Works like OnExpandPids, with the caption of its own button as the state.
    const bool expand = expandDestinations_->text() != QStringLiteral("Collapse All");
    expandDestinations_->setText(expand ? QStringLiteral("Collapse All") : QStringLiteral("Expand All"));
    DestinationsRoot()->setExpanded(true);
    for (int i = 0; i < DestinationsRoot()->childCount(); ++i) DestinationsRoot()->child(i)->setExpanded(expand);
}

// What Enter does depends on the focus. From the PID it goes to "Add", which adds, empties the
// field and returns to the PID. From the address it goes to the port, then to the other "Add", and
// back to the address. Any other button is clicked, and elsewhere Enter does nothing.
void CPIDConfigDlg::OnOK()
{
    QWidget* focus = focusWidget();
    if (focus == pidField_) {
        addPid_->setFocus();
    } else if (focus == addPid_) {
        OnAddPid();
        // The PID is emptied even when it was refused. With fixed keys, clearing the field also
        // reloads the key texts for no PID.
        pidText.clear();
        pidField_->clear();
        pidField_->setFocus();
    } else if (focus == addDestination_) {
        OnAddDestination();
        address_->SetFocusToAddress();
    } else if (focus && address_->isAncestorOf(focus)) {
        // The port shown is dropped, so the new one can be typed straight away.
        port_->clear();
        port_->setFocus();
    } else if (focus == port_) {
        addDestination_->setFocus();
    } else if (focus == apply_) {
        OnApply();
    } else if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
        button->click();
    }
}

void CPIDConfigDlg::keyPressEvent(QKeyEvent* event)
{
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter is not passed on to QDialog, which would click its default button.
    event->accept();
    OnOK();
}

// --- clicks and menus ------------------------------------------------------------------------

void CPIDConfigDlg::TakePidItem(QTreeWidgetItem* item)
{
    const std::string text = item->text(0).toStdString();
    // The field gets the plain decimal number from the front of the item's text, and 0 if there is
    // none.
    pidText = std::to_string(LeadingNumber(text).value_or(0));
    if (text.find("MPE") != std::string::npos)
        OnMpeRadio();
    else
        OnRawRadio();
    UpdateControls();
    // Called explicitly because a field that already shows this PID sends no change signal, and
    // the key texts still have to be loaded again.
    OnPidChange();
}

void CPIDConfigDlg::OpenMenu(QMenu* menu, const QPoint& globalPos)
{
    // popup returns at once. The chosen action runs later and finds its item through menuTree and
    // menuItem, so both have to be set before this call.
    lastMenu_ = menu;
    menu->popup(globalPos);
}

void CPIDConfigDlg::OnPidTreeClick(QTreeWidgetItem* item, bool onIcon)
{
    // Remembered first, whatever the rest of the click does, because the "Delete" buttons act on
    // the item clicked last.
    menuTree = pidTree_;
    menuItem = item;
    if (!item || !hasFixedKeys || item == PidsRoot()) return;
    const TreeItemName name = ReadTreeItem(item->text(0).toStdString());
    // A destination shown under a PID ends here: it is remembered, but the "Add PID" fields keep
    // their content.
    if (!name.pid) return;
    TakePidItem(item);
    // OnFixedKeys may rebuild the trees, so item must not be used after this call.
    if (onIcon) OnFixedKeys();
}

void CPIDConfigDlg::OnDestinationTreeClick(QTreeWidgetItem* item)
{
    // Only remembers the item, also when it is null after a click on empty space. A later "Delete"
    // then has nothing to act on.
    menuTree = destinationTree_;
    menuItem = item;
}

void CPIDConfigDlg::OnPidTreeRightClick(QTreeWidgetItem* item, bool onIcon, bool onLabel, const QPoint& globalPos)
{
    menuTree = pidTree_;
    menuItem = item;
    if (!item || item == PidsRoot()) return;
    const TreeItemName name = ReadTreeItem(item->text(0).toStdString());
    // In stream mode, and on a destination below a PID, deleting is the only action offered.
    if (StreamMode() || name.address || !name.pid) {
        OpenMenu(itemMenu_, globalPos);
        return;
    }
    if (hasFixedKeys) TakePidItem(item);
    // The label opens the RAW and MPE menu and the icon the key menu. A point to the left of the
    // item opens none.
    if (onLabel)
        OpenMenu(pidMenu_, globalPos);
    else if (onIcon && hasFixedKeys)
        OpenMenu(keyMenu_, globalPos);
}

void CPIDConfigDlg::OnDestinationTreeRightClick(QTreeWidgetItem* item, const QPoint& globalPos)
{
    menuTree = destinationTree_;
    menuItem = item;
    if (item && item != DestinationsRoot()) OpenMenu(itemMenu_, globalPos);
}

void CPIDConfigDlg::OnMenuRaw()
{
    if (!device || !menuItem || menuTree != pidTree_) return;
    const TreeItemName name = ReadTreeItem(menuItem->text(0).toStdString());
    if (name.pid) {
        menuItem->setText(0, QString::fromStdString(PidItemText(*name.pid, true)));
        // Choosing the mode the PID already has counts as a change as well.
        tablesChanged = changed = true;
        const int row = PidRowOf(*name.pid);
        if (row >= 0) {
            bool raw = false;
            {
                auto lock = device->LockValues();
                raw = device->GetTableValue(RAW_FORWARD_FLAG, row, true)->AsBool();
            }
            // A PID that comes from MPE starts without destinations, while one that was already
            // RAW keeps its mappings. The old mode therefore has to be read before the new one is
            // written.
            if (!raw) device->SetTableValue(DESTINATION_MASK, row, "0");
            device->SetTableValue(RAW_FORWARD_FLAG, row, "1");
        }
    }
    // The remembered item is used up, so the next action needs a new click.
    menuTree = nullptr;
    menuItem = nullptr;
}

void CPIDConfigDlg::OnMenuMpe()
{
    if (!device || !menuItem || menuTree != pidTree_) return;
    const TreeItemName name = ReadTreeItem(menuItem->text(0).toStdString());
    if (name.pid) {
        menuItem->setText(0, QString::fromStdString(PidItemText(*name.pid, false)));
        tablesChanged = changed = true;
        const int row = PidRowOf(*name.pid);
        if (row >= 0) {
            // An MPE PID cannot be mapped. The mask is cleared, and the mappings are taken out of
            // both trees to match: the PID's own children here, then the PID under each
            // destination.
            device->SetTableValue(DESTINATION_MASK, row, "0");
            device->SetTableValue(RAW_FORWARD_FLAG, row, "0");
        }
        qDeleteAll(menuItem->takeChildren());
        for (int i = 0; i < DestinationsRoot()->childCount(); ++i)
            RemoveFirstChildNamingPid(DestinationsRoot()->child(i), *name.pid);
    }
    menuTree = nullptr;
    menuItem = nullptr;
}

// Looks only at direct children and accepts a null root, so the result of one search can be passed
// straight on as the root of the next.
QTreeWidgetItem* CPIDConfigDlg::ItemNamingPid(QTreeWidgetItem* root, int pid)
{
    for (int i = 0; root && i < root->childCount(); ++i) {
        const TreeItemName name = ReadTreeItem(root->child(i)->text(0).toStdString());
        if (name.pid && *name.pid == pid) return root->child(i);
    }
    return nullptr;
}

// The port and the address, in the form AddressText gives, both have to match. Items that name a
// PID are passed over.
QTreeWidgetItem* CPIDConfigDlg::ItemNaming(QTreeWidgetItem* root, const std::string& address, int port)
{
    for (int i = 0; root && i < root->childCount(); ++i) {
        const TreeItemName name = ReadTreeItem(root->child(i)->text(0).toStdString());
        if (name.address && name.AddressText() == address && name.port == port) return root->child(i);
    }
    return nullptr;
}

// Deleting an item also takes it out of its tree. A search without a result gives null, for which
// delete does nothing.
void CPIDConfigDlg::RemoveFirstChildNamingPid(QTreeWidgetItem* parent, int pid) { delete ItemNamingPid(parent, pid); }

void CPIDConfigDlg::RemoveFirstChildNaming(QTreeWidgetItem* parent, const std::string& address, int port)
{
    delete ItemNaming(parent, address, port);
}

void CPIDConfigDlg::OnMenuDelete()
{
    if (!device) return;
    // In stream mode the entry to delete is the stream itself: the handler of the active box
    // switches it off, whichever item was clicked.
    if (tsWithoutNulls) {
        OnTsWithoutNulls();
        return;
    }
    if (completeTs) {
        OnCompleteTs();
        return;
    }
    // Taken and cleared in one step, so that no member still points to the item when it is deleted
    // below.
    QTreeWidgetItem* item = std::exchange(menuItem, nullptr);
    QTreeWidget* tree = std::exchange(menuTree, nullptr);
    if (!item || item == PidsRoot() || item == DestinationsRoot()) return;
    tablesChanged = changed = true;
    // The text is read now because the item is gone by the time its PID or address is needed.
    const TreeItemName name = ReadTreeItem(item->text(0).toStdString());
    const std::string address = name.AddressText();
    if (name.pid && tree == pidTree_) {
        // A PID: its row, its keys, and its mappings under the destinations.
        const int row = PidRowOf(*name.pid);
        if (row >= 0) {
            // These three cells make up a free row: PID 8191, RAW, no destinations.
            device->SetTableValue(PID, row, std::to_string(kEmptyPid));
            device->SetTableValue(RAW_FORWARD_FLAG, row, "1");
            device->SetTableValue(DESTINATION_MASK, row, "0");
        }
        // The keys go with the PID only while RememberFixedKeys is 0; otherwise they stay in the
        // key table.
        if (hasFixedKeys && RememberFixedKeys == 0) FixedKeyTable(*device, fixedKeyListSize).FreeKeysOf(*name.pid);
        delete item;
        for (int i = 0; i < DestinationsRoot()->childCount(); ++i)
            RemoveFirstChildNamingPid(DestinationsRoot()->child(i), *name.pid);
    } else if (name.pid && tree == destinationTree_) {
        // One mapping, from the destination's side.
        QTreeWidgetItem* parent = item->parent();
        // The parent was fetched first, since the item can no longer be asked once it is deleted.
        delete item;
        if (!parent) return;
        const TreeItemName destination = ReadTreeItem(parent->text(0).toStdString());
        const int destinationRow = DestinationRowOf(destination.AddressText(), destination.port);
        SetMaskBit(PidRowOf(*name.pid), destinationRow, false);
        // Removes the same mapping from the other tree. If the PID has no item there, the inner
        // search gives null and nothing happens.
        RemoveFirstChildNaming(ItemNamingPid(PidsRoot(), *name.pid), destination.AddressText(), destination.port);
    } else if (name.address && tree == pidTree_) {
        // One mapping, from the PID's side.
        QTreeWidgetItem* parent = item->parent();
        delete item;
        if (!parent) return;
        const TreeItemName pid = ReadTreeItem(parent->text(0).toStdString());
        const int pidRow = pid.pid ? PidRowOf(*pid.pid) : -1;
        const int destinationRow = DestinationRowOf(address, name.port);
        // Both rows are needed to find the bit. Without them there is no mask to change.
        if (pidRow < 0 || destinationRow < 0) return;
        SetMaskBit(pidRow, destinationRow, false);
        RemoveFirstChildNamingPid(ItemNaming(DestinationsRoot(), address, name.port), *pid.pid);
    } else if (name.address) {
        // A destination: its row, and its bit in every PID mapped to it.
        const int destinationRow = DestinationRowOf(address, name.port);
        // The row was searched for before this write: with its port at 0 it could no longer be
        // found.
        if (destinationRow >= 0) device->SetTableValue(PID_DESTINATION_PORT, destinationRow, "0");
        delete item;
        for (int i = 0; i < PidsRoot()->childCount(); ++i) {
            QTreeWidgetItem* pidItem = PidsRoot()->child(i);
            QTreeWidgetItem* mapped = ItemNaming(pidItem, address, name.port);
            if (!mapped) continue;
            delete mapped;
            const TreeItemName pid = ReadTreeItem(pidItem->text(0).toStdString());
            // OnAddDestination gives the freed row to the next new destination. A bit left set
            // would map this PID to it at once.
            if (pid.pid) SetMaskBit(PidRowOf(*pid.pid), destinationRow, false);
        }
    }
}

void CPIDConfigDlg::OnDeletePid()
{
    // Only a PID in the PID tree counts. The same PID below a destination is refused here, because
    // deleting it there removes one mapping and not the PID.
    const bool pidItem = menuTree == pidTree_ && menuItem && menuItem != PidsRoot() &&
                         ReadTreeItem(menuItem->text(0).toStdString()).pid.has_value();
    if (!pidItem) {
        ui::ShowMessage(this, "You need to select a PID for deletion from the PID tree.", "Error", ui::Icon::Error);
        return;
    }
    OnMenuDelete();
}

void CPIDConfigDlg::OnDeleteDestination()
{
    // A destination shown below a PID is refused, since it stands for a mapping and not for the
    // destination itself.
    const bool destinationItem = menuTree == destinationTree_ && menuItem &&
                                 ReadTreeItem(menuItem->text(0).toStdString()).address.has_value();
    if (!destinationItem) {
        ui::ShowMessage(this, "You need to select a destination for deletion from the destination tree.", "Error",
                        ui::Icon::Error);
        return;
    }
    OnMenuDelete();
}

void CPIDConfigDlg::OnDeleteAllPids()
{
    if (!device) return;
    tablesChanged = changed = true;
    for (int row = 0; row < pidListSize; ++row) {
        device->SetTableValue(PID, row, std::to_string(kEmptyPid));
        device->SetTableValue(RAW_FORWARD_FLAG, row, "1");
        device->SetTableValue(DESTINATION_MASK, row, "0");
    }
    if (hasFixedKeys && RememberFixedKeys == 0) {
        FixedKeyTable keys(*device, fixedKeyListSize);
        // Frees all rows of the key table, including keys whose PID is in no row of the PID table.
        for (int row = 0; row < fixedKeyListSize; ++row) keys.FreeRow(row);
    }
    FillTrees();
}

void CPIDConfigDlg::OnDeleteAllDestinations()
{
    if (!device) return;
    tablesChanged = changed = true;
    if (StreamMode()) {
        device->SetParam(STREAM_DESTINATION_IP, "0.0.0.0");
        device->SetParam(STREAM_DESTINATION_PORT, "0");
    } else {
        // A port of 0 frees the row. The masks are cleared with it, or new destinations would
        // inherit the mappings of the old ones.
        for (int row = 0; row < destinationListSize; ++row) device->SetTableValue(PID_DESTINATION_PORT, row, "0");
        for (int row = 0; row < pidListSize; ++row) device->SetTableValue(DESTINATION_MASK, row, "0");
    }
    FillTrees();
}

// --- dragging and mapping --------------------------------------------------------------------

void CPIDConfigDlg::OnBeginDrag(QTreeWidgetItem* item)
{
    if (!item) return;
    dropItem = nullptr;
    dragItem = item;
    // The tree the item belongs to tells the side the drag started from.
    dragFromPids = item->treeWidget() == pidTree_;
    dragFromDestinations = !dragFromPids;
    dropOnPids = dropOnDestinations = false;
    // The dragged item's bare text follows the cursor.
    dragImage_ = std::make_unique<QLabel>(item->text(0), nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // The label moves with the cursor and must not catch the mouse itself.
    dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragImage_->setStyleSheet(QStringLiteral("background: transparent; color: gray;"));
    dragImage_->setFont(item->treeWidget()->font());
    dragImage_->move(QCursor::pos());
    dragImage_->show();
    // From here on this viewport gets the moves and the release even when the cursor is over the
    // other tree. EndDrag gives the mouse back.
    item->treeWidget()->viewport()->grabMouse();
}

void CPIDConfigDlg::OnDragMove(const QPoint& globalPos)
{
    if (!dragItem) return;
    if (dragImage_) dragImage_->move(globalPos);
    HighlightDropTarget(nullptr);
    // The target is found anew on each move, so it is null again as soon as the cursor leaves the
    // items.
    dropItem = nullptr;
    dropOnPids = dropOnDestinations = false;
    for (QTreeWidget* tree : {pidTree_, destinationTree_}) {
        QTreeWidgetItem* hit = tree->itemAt(tree->viewport()->mapFromGlobal(globalPos));
        // With the mouse grabbed the cursor can be anywhere on the screen. The point is therefore
        // converted for each tree and also has to lie inside that tree's viewport.
        const bool inside = tree->viewport()->rect().contains(tree->viewport()->mapFromGlobal(globalPos));
        if (hit && inside) {
            dropItem = hit;
            (tree == pidTree_ ? dropOnPids : dropOnDestinations) = true;
            HighlightDropTarget(hit);
            break;
        }
    }
}

// The drop target is shown in the selection's colours without becoming the selection, and only
// while the drag lasts.
void CPIDConfigDlg::HighlightDropTarget(QTreeWidgetItem* item)
{
    if (dropHighlight_) {
        // An empty QVariant gives the item its default colours back. The old target has to exist
        // at this point, which is why FillTrees resets the pointer before it clears the trees.
        dropHighlight_->setData(0, Qt::BackgroundRole, QVariant());
        dropHighlight_->setData(0, Qt::ForegroundRole, QVariant());
    }
    dropHighlight_ = item;
    if (!item) return;
    item->setBackground(0, palette().brush(QPalette::Highlight));
    item->setForeground(0, palette().brush(QPalette::HighlightedText));
}

void CPIDConfigDlg::EndDrag()
{
    // The mouse is released through the dragged item, so this comes before the pointer is cleared.
    // Calls without a running drag are allowed, as OnInitDialog and OnCancel make them.
    if (dragItem && dragItem->treeWidget()) dragItem->treeWidget()->viewport()->releaseMouse();
    dragImage_.reset();
    HighlightDropTarget(nullptr);
    dragItem = nullptr;
    dropItem = nullptr;
}

void CPIDConfigDlg::OnDrop(QTreeWidgetItem* drop)
{
    if (!dragItem) return;
    // Kept aside because EndDrag clears dragItem. It also removes the label and the highlight
    // before a message can appear.
    QTreeWidgetItem* dragged = dragItem;
    EndDrag();
    // A drop on the dragged item or one of its descendants changes nothing.
    for (QTreeWidgetItem* at = drop; at; at = at->parent())
        if (at == dragged) return;
    if (!drop) return;
    // The texts decide, not the level in the tree, so a drop on a destination listed under some
    // other PID maps to that destination as well.
    const std::optional<DropMapping> mapping = MappingOfDrop(dragged->text(0).toStdString(), drop->text(0).toStdString());
    if (mapping) MapPidToDestination(mapping->pid, mapping->address, mapping->port);
}

void CPIDConfigDlg::MapPidToDestination(int pid, const std::array<int, 4>& address, int port)
{
    if (!device) return;
    const std::string text = FormatText("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    const int pidRow = PidRowOf(pid);
    // A PID without a row in the table cannot be mapped, and the drop ends without a message.
    if (pidRow < 0) return;
    bool raw = false;
    {
        auto lock = device->LockValues();
        raw = device->GetTableValue(RAW_FORWARD_FLAG, pidRow, true)->AsBool();
    }
    if (!raw) {
        ui::ShowMessage(this, "Can't map an MPE PID. The destination is part of the payload.", "Warning",
                        ui::Icon::Error);
        return;
    }
    const int destinationRow = DestinationRowOf(text, port);
    // A destination in row 16 or later has no bit in the mask, so the drop changes nothing.
    if (destinationRow < 0 || destinationRow >= kMaskWidth) return;
    SetMaskBit(pidRow, destinationRow, true);
    // A mapping is a staged change like any other: Exit must ask before it is dropped or sent.
    changed = true;
    AddMappingItems(pid, address, port);
}

// Puts the mapping into both trees without a rebuild, so opened items stay open and item pointers
// stay valid. Each side is added only where it is missing, so repeating a drop makes no second
// item.
void CPIDConfigDlg::AddMappingItems(int pid, const std::array<int, 4>& address, int port)
{
    const std::string text = FormatText("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    QTreeWidgetItem* pidItem = ItemNamingPid(PidsRoot(), pid);
    QTreeWidgetItem* destinationItem = ItemNaming(DestinationsRoot(), text, port);
    if (!pidItem || !destinationItem) return;
    if (!ItemNaming(pidItem, text, port)) AddItem(pidItem, DestinationText(address, port));
    if (!ItemNamingPid(destinationItem, pid)) AddItem(destinationItem, NumberWithHex(static_cast<uint16_t>(pid)));
}

// Turns the raw mouse events of both trees into clicks, menus and drags, and the loss of focus of
// the iterations field into a check. Returning true keeps an event from the tree.
bool CPIDConfigDlg::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* tree = nullptr;
    if (pidTree_ && watched == pidTree_->viewport()) tree = pidTree_;
    if (destinationTree_ && watched == destinationTree_->viewport()) tree = destinationTree_;
    // Only the mouse events below are read as such; the viewport sees every other kind too.
    const QEvent::Type type = event->type();
    const bool mouseEvent =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (tree && mouseEvent) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                const QPoint pos = mouse->position().toPoint();
                QTreeWidgetItem* item = tree->itemAt(pos);
                const QRect rect = item ? tree->visualItemRect(item) : QRect();
                // The icon zone is the icon width plus 4 pixels. With a width of 24 and an item
                // starting at x = 40 it covers 40 to 67, and the label begins at 68. Without an
                // icon the label begins at the left edge.
                const bool onIcon = item && !item->icon(0).isNull() && pos.x() >= rect.left() &&
                                    pos.x() < rect.left() + tree->iconSize().width() + 4;
                const bool onLabel = item && pos.x() >= rect.left() && !onIcon;
                if (mouse->button() == Qt::LeftButton) {
                    // The press is only noted here; whether it becomes a drag is decided by the
                    // moves that follow.
                    pressedItem_ = item;
                    pressPos_ = pos;
                    if (tree == pidTree_)
                        OnPidTreeClick(item, onIcon);
                    else
                        OnDestinationTreeClick(item);
                } else if (mouse->button() == Qt::RightButton) {
                    const QPoint global = tree->viewport()->mapToGlobal(pos);
                    if (tree == pidTree_)
                        OnPidTreeRightClick(item, onIcon, onLabel, global);
                    else
                        OnDestinationTreeRightClick(item, global);
                    // A right press ends here, while a left press goes on to the tree, which
                    // selects and expands as usual.
                    return true;
                }
                break;
            }
            case QEvent::MouseMove:
                if (dragItem) {
                    OnDragMove(tree->viewport()->mapToGlobal(mouse->position().toPoint()));
                    return true;
                }
                // The press becomes a drag once the horizontal and vertical distances together
                // reach the platform's limit. With a limit of 10, 6 pixels right and 4 down are
                // enough.
                if (pressedItem_ && (mouse->buttons() & Qt::LeftButton) &&
                    (mouse->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                    // Taking the pressed item out means that one press starts at most one drag.
                    OnBeginDrag(std::exchange(pressedItem_, nullptr));
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                pressedItem_ = nullptr;
                if (dragItem && mouse->button() == Qt::LeftButton) {
                    // One last move, so that dropItem is what lies under the point of release.
                    OnDragMove(tree->viewport()->mapToGlobal(mouse->position().toPoint()));
                    OnDrop(dropItem);
                    return true;
                }
                break;
            default: break;
        }
    } else if (watched == iterations_ && event->type() == QEvent::FocusOut && device && isVisible()) {
        // The check is posted instead of being run inside the focus event, and OnApply settles it
        // before sending. device is tested again because it may be gone by then.
        ui::PostEditReport(this, [this] { return !device || OnIterationsKillFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

// --- whole stream ----------------------------------------------------------------------------

void CPIDConfigDlg::OnStreamBox(bool completeBox)
{
    // Serves both boxes: own is the member behind the clicked box, other the one it excludes. The
    // members hold the state, not the widgets, and UpdateControls brings the boxes in line
    // afterwards.
    int& own = completeBox ? completeTs : tsWithoutNulls;
    int& other = completeBox ? tsWithoutNulls : completeTs;
    const int ownMode = completeBox ? 1 : 2;
    other = 0;
    // A click on the active box switches the stream mode off, which OnMenuDelete relies on.
    own = own ? 0 : 1;
    if (own) {
        // FillTrees below reads the mode back from these two flags, so both have to be staged
        // before it is called.
        device->SetParam(FORWARD_ALL_FLAG, "1");
        device->SetParam(FORWARD_NULLS_FLAG, completeBox ? "1" : "0");
        changed = openingStreamMode != ownMode;
        EnablePidControls(false);
        const std::optional<uint32_t> address = ScanStoredAddress(PendingText(STREAM_DESTINATION_IP));
        // The fields show the stored destination if there is one that can be read.
        if (!PendingText(STREAM_DESTINATION_IP).empty() && address) {
            address_->SetAddress(*address);
            auto lock = device->LockValues();
            destinationPort = static_cast<int>(device->GetParam(STREAM_DESTINATION_PORT, true)->AsLong());
        } else {
            address_->SetAddress(0xE1000001u);  // 225.0.0.1, shown only
            // This pair is shown but not staged. While the stored port is 0, OnApply refuses until
            // "Change" has staged a destination.
            destinationPort = 9000;
        }
        addDestination_->setText(QStringLiteral("Change"));
        UpdateControls();
    } else {
        device->SetParam(FORWARD_ALL_FLAG, "0");
        device->SetParam(FORWARD_NULLS_FLAG, "0");
        // Leaving the mode the run was opened in is a change in itself. Leaving one that was
        // switched on during the run falls back to tablesChanged.
        changed = openingStreamMode == ownMode ? true : tablesChanged;
        EnablePidControls(true);
        address_->Clear();
        destinationPort = 0;
        addDestination_->setText(QStringLiteral("Add"));
    }
    // The trees read the boxes back from the flags just staged.
    const int keepComplete = completeTs, keepWithout = tsWithoutNulls;
    FillTrees();
    // FillTrees has written both members, so the state chosen by the click is put back before the
    // boxes are set from it.
    completeTs = keepComplete;
    tsWithoutNulls = keepWithout;
    UpdateControls();
    address_->SetFocusToAddress();
}

void CPIDConfigDlg::OnTsWithoutNulls()
{
    if (device) OnStreamBox(false);
}

void CPIDConfigDlg::OnCompleteTs()
{
    if (device) OnStreamBox(true);
}

// --- output encryption -----------------------------------------------------------------------

bool CPIDConfigDlg::OnIterationsKillFocus()
{
    if (!device) return true;
    // A text that is no integer has already been reported and counts as refused.
    if (!UpdateData()) return false;
    bool accepted = true;
    if (iterations != CurrentShort(*device, CIPHER_SABER_ITERATIONS)) {
        // Outside 1 to 99 nothing is staged, and the false result marks the edit as refused, which
        // holds up an Apply or an exit that waits for it.
        if (iterations < 1 || iterations > 99) {
            ui::ShowMessage(this, "Please enter a value between 1 and 99!", "ERROR");
            accepted = false;
        } else {
            device->SetParam(CIPHER_SABER_ITERATIONS, std::to_string(iterations));
            changed = true;
        }
    }
    // Writes the number back in plain form, so "07" becomes "7".
    UpdateControls();
    return accepted;
}

void CPIDConfigDlg::OnLoadKeyFile()
{
    if (!device) return;
    ui::FileRequest request;
    request.defaultExtension = "csk";
    request.initialName = "*.csk";
    request.filter = "Cipher Saber Key Files (*.csk)|*.csk|All Files (*.*)|*.*||";
    request.mustExist = true;
    const std::optional<std::string> path = ui::PickFile(this, request);
    // A cancelled choice leaves the staged key file as it was.
    if (!path) return;
    // Only the path is staged; this dialog does not open the file.
    device->SetParam(CIPHER_SABER_KEY_FILE, *path);
    ui::ShowMessage(this, "The new key will be committed to the receiver when you click on the Apply button.",
                    "New Key Loaded");
    changed = true;
}

void CPIDConfigDlg::OnCryptV1()
{
    if (!device) return;
    cipherVersion = false;
    device->SetParam(CIPHER_SABER_VERSION, "0");
    changed = true;
    // Sets both buttons, since they do not exclude each other on their own.
    UpdateControls();
}

void CPIDConfigDlg::OnCryptV2()
{
    if (!device) return;
    cipherVersion = true;
    device->SetParam(CIPHER_SABER_VERSION, "1");
    changed = true;
    // Needed for the same reason as in OnCryptV1.
    UpdateControls();
}

// --- fixed keys ------------------------------------------------------------------------------

void CPIDConfigDlg::OnPidChange()
{
    if (!device || !hasFixedKeys) return;
    pidText = pidField_->text().toStdString();
    // 0 stands for no PID and stays when the field is empty or cannot be read.
    FixedKeyPid = 0;
    if (!pidText.empty()) {
        const bool hex = pidText.find("0x") != std::string::npos;
        const std::optional<uint32_t> value = hex ? ParseTypedNumberAnywhere(pidText) : ParseTypedNumber(pidText);
        // Limited to INT_MAX before the cast, so a huge number does not turn negative.
        if (value) FixedKeyPid = static_cast<int>(std::min<uint32_t>(*value, INT_MAX));
    }
    // Runs on each change of the text: typing 100 loads the key texts for PID 1, then 10, then
    // 100.
    FixedKeyTable(*device, fixedKeyListSize).LoadDisplays(FixedKeyPid, !pidText.empty());
}

bool CPIDConfigDlg::IsFixedKeyTableFull() { return FixedKeyTable(*device, fixedKeyListSize).IsFull(); }

void CPIDConfigDlg::OnFixedKeys()
{
    if (!device || !hasFixedKeys) return;
    // With a full table the key management dialog opens in place of the key dialog. The PID in the
    // field is not checked on this way.
    if (IsFixedKeyTableFull()) {
        ui::ShowMessage(this, "The Fixed Key Table is Full!  Please use the following dialog to free some keys.", "Error");
        CKeyManagementDialog keys(this, device, &changed);
        ui::Exec(keys);
        // Freed rows may now have room for the key texts, so they are staged again before the
        // trees are redrawn.
        StageFixedKeys();
        FillTrees();
        return;
    }
    if (!UpdateData()) return;
    if (pidText.empty()) {
        FixedKeyPid = 0;
        ui::ShowMessage(this, "No PID has been entered!", "ERROR");
        return;
    }
    // If the text cannot be read, FixedKeyPid keeps the value OnPidChange gave it, and the range
    // check below decides.
    if (const std::optional<long> pid = ReadTypedPid(pidText)) FixedKeyPid = static_cast<int>(*pid);
    // Keys can belong to PIDs 1 to 8190: 0 stands for no PID and 8191 for a free row.
    if (FixedKeyPid <= 0 || FixedKeyPid >= kEmptyPid) {
        ui::ShowMessage(this, "PID is invalid or not eligable for fixed keys!", "ERROR");
        return;
    }
    {
        // The block ends the key dialog's life before the keys are staged and the trees are
        // rebuilt.
        CFixedKeyDlg keys(this);
        ui::Exec(keys);
    }
    // Runs however the key dialog was closed, since its result is not looked at here.
    StageFixedKeys();
    FillTrees();
}

void CPIDConfigDlg::StageFixedKeys()
{
    if (!device || !hasFixedKeys) return;
    // Keys are staged only for a PID that has a row. For a new PID nothing happens yet; OnAddPid
    // calls this again once it has staged the row.
    if (PidRowOf(FixedKeyPid) < 0) return;
    FixedKeyTable keys(*device, fixedKeyListSize);
    // The test words are no keys here: they are refused as invalid like any other text.
    const std::string error = keys.StageKeys(FixedKeyPid, OddKeyText, EvenKeyText, changed);
    // A refusal comes back as a text; an empty one means there is nothing to report.
    if (!error.empty()) ui::ShowMessage(this, error, "Error");
}

void CPIDConfigDlg::OnDeleteOddKey()
{
    // Only the odd text is emptied. The even one was loaded when the item was right-clicked and is
    // staged again with it, so that key stays.
    OddKeyText.clear();
    StageFixedKeys();
    FillTrees();
}

void CPIDConfigDlg::OnDeleteEvenKey()
{
    // The counterpart of OnDeleteOddKey: the odd text goes along unchanged.
    EvenKeyText.clear();
    StageFixedKeys();
    FillTrees();
}

// --- apply and exit --------------------------------------------------------------------------

void CPIDConfigDlg::OnApply()
{
    // The iterations left just before (the press on Apply took the focus) are taken or refused first.
    if (!device || !ui::SettleEditReports()) return;
    const bool encrypted = device->HasParam(CIPHER_SABER_ITERATIONS);
    // 0 means success. 2 and 3 are refusals found before anything is sent, and 4 is a failure
    // reported by ApplyConfig.
    int code = 0;
    if (encrypted && (iterations < 1 || iterations > 99)) {
        code = 2;
    } else {
        long streamPort = 0;
        {
            auto lock = device->LockValues();
            streamPort = static_cast<uint16_t>(device->GetParam(STREAM_DESTINATION_PORT, true)->AsShort());
        }
        // The stored port is what counts, not the one in the field, since only "Change" stages a
        // destination.
        if (StreamMode() && streamPort == 0)
            code = 3;
        else if (const std::optional<bool> applied = ui::RunBeside(device, [this] { return device->ApplyConfig(0); });
                 !applied)
            return;  // a refused edit has said why; nothing went out
        else if (!*applied)
            code = 4;
    }
    // Each refusal returns with the dialog open and changed untouched, so the values can be
    // corrected and applied again.
    switch (code) {
        case 2: ui::ShowMessage(this, "Cipher Saber iterations value is out of range (1-99)!", "ERROR"); return;
        case 3:
            ui::ShowMessage(this, "You must supply a destination IP and port for the TS stream!", "Error", ui::Icon::Error);
            return;
        case 4:
            ui::ShowMessage(this, encrypted ? "Unable to apply change to receiver!" : "Unable to upload new PID table to receiver!",
                            "Error", ui::Icon::Error);
            return;
        default: break;
    }
    ui::ShowMessage(this, "New configuration successfully applied", "Success", ui::Icon::Information);
    changed = false;
    QDialog::accept();
}

void CPIDConfigDlg::OnCancel()
{
    // Every way out (Exit, Escape, the close box) leaves the iterations as the press on Exit does,
    // and takes or refuses them first: taken, they count as a change.
    if (!ui::EndOpenEdit(*this)) return;
    if (changed) {
        if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return;
        // The staged values belong to the device and would outlive the dialog.
        if (device) device->DiscardChanges();
        changed = false;
    }
    // Gives the mouse back and removes the floating label if a drag is still running, as it is
    // after Escape in the middle of one.
    EndDrag();
    QDialog::reject();
}
