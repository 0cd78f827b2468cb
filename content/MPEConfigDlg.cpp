/*
 * Edits a receiver's PID table, program table, fixed keys and stream destination as pending values
 * that OnApply sends together. SetDevice starts a run: OnInitDialog finds out which parameters the
 * model has, shows the controls for them and fills the list. Handlers stage their change on the
 * device and set changed, on which OnCancel asks before it discards. UpdateData copies the typed
 * fields into members and UpdateControls copies them back, so handlers call the first before
 * reading and the second after altering them. Items carry numbers, not rows; rows are looked up by
 * number.
 */
#include "content/MPEConfigDlg.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <set>

#include "content/FixedKeyDlg.h"
#include "content/DialogControls.h"
#include "content/EditorTables.h"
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
#include "platform/ui/IconButton.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

// Marks a free row of the PID table. The largest PID that can be typed is one less, so an entry
// can never be mistaken for a free row.
constexpr long kEmptyPid = 8191;
constexpr long kLargestPid = 8190;
constexpr long kLargestProgram = 65535;
constexpr long kLargestPort = 65535;

void Stop(QWidget* parent, const std::string& text, const char* caption)
{
    ui::ShowMessage(parent, text, caption, ui::Icon::Error);
}

}  // namespace

CMPEConfigDlg::CMPEConfigDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("IP Data"));
    // Indexed by the number that FixedKeyTable::StateImage returns in MakeItem, so the order of
    // the four ids must stay.
    stateImages_ = {keyicons::NoKey, keyicons::OddKeyOnly, keyicons::EvenKeyOnly, keyicons::BothKeys};
    auto* layout = new QVBoxLayout(this);

    addGroup_ = new QGroupBox(QStringLiteral("Add PID"), this);
    addGroup_->setObjectName(ui::IdName(kAddGroup));
    auto* addRow = new QHBoxLayout(addGroup_);
    entryLabel_ = new QLabel(QStringLiteral("PID"), addGroup_);
    entryLabel_->setObjectName(ui::IdName(kEntryLabel));
    addRow->addWidget(entryLabel_);
    entry_ = new QLineEdit(addGroup_);
    entry_->setObjectName(ui::IdName(kEntryField));
    addRow->addWidget(entry_, 1);
    keyButton_ = new ui::IconButton(addGroup_, kKeyButton);
    keyButton_->SetIcons(KeyIcon(keyicons::KeyButton));
    keyButton_->SetFlatLook(false);
    keyButton_->SetIconPlacement(ui::IconButton::Placement::Above);
    keyButton_->setToolTip(QStringLiteral("Fixed Keys"));
    addRow->addWidget(keyButton_);
    addButton_ = PushButton(addGroup_, kAddButton, "Add");
    addRow->addWidget(addButton_);
    layout->addWidget(addGroup_);

    auto* kindRow = new QHBoxLayout;
    rawRadio_ = new QRadioButton(QStringLiteral("RAW"), this);
    rawRadio_->setObjectName(ui::IdName(kRawRadio));
    mpeRadio_ = new QRadioButton(QStringLiteral("MPE"), this);
    mpeRadio_->setObjectName(ui::IdName(kMpeRadio));
    rawHint_ = new QLabel(QStringLiteral("Right-click RAW PIDs to add destinations"), this);
    rawHint_->setObjectName(ui::IdName(kRawHint));
    kindRow->addWidget(rawRadio_);
    kindRow->addWidget(mpeRadio_);
    kindRow->addWidget(rawHint_, 1);
    layout->addLayout(kindRow);

    list_ = new QListWidget(this);
    list_->setObjectName(ui::IdName(kList));
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setIconSize(QSize(24, 16));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setMinimumSize(300, 200);
    // A scroll area receives its mouse events at the viewport, so a filter on the list itself
    // would not see the clicks.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Right Click For Item Menu"), this));

    auto* deleteRow = new QHBoxLayout;
    deleteButton_ = PushButton(this, kDeleteButton, "Delete");
    deleteAllButton_ = PushButton(this, kDeleteAllButton, "Delete All");
    deleteRow->addWidget(deleteButton_);
    deleteRow->addWidget(deleteAllButton_);
    deleteRow->addStretch();
    rememberKeys_ = new QCheckBox(QStringLiteral("Remember Keys"), this);
    rememberKeys_->setObjectName(ui::IdName(kRememberKeys));
    rememberKeys_->setEnabled(false);
    rememberKeys_->hide();
    deleteRow->addWidget(rememberKeys_);
    layout->addLayout(deleteRow);

    streamGroup_ = new QGroupBox(QStringLiteral("Transport Stream"), this);
    streamGroup_->setObjectName(ui::IdName(kStreamGroup));
    auto* streamRow = new QHBoxLayout(streamGroup_);
    passAll_ = new QCheckBox(QStringLiteral("Pass All"), streamGroup_);
    passAll_->setObjectName(ui::IdName(kPassAll));
    nulls_ = new QCheckBox(QStringLiteral("+NULLS"), streamGroup_);
    nulls_->setObjectName(ui::IdName(kNulls));
    address_ = new ui::IpAddressEdit(streamGroup_);
    address_->setObjectName(ui::IdName(kForwardAddress));
    colon_ = new QLabel(QStringLiteral(":"), streamGroup_);
    colon_->setObjectName(ui::IdName(kColon));
    port_ = new QLineEdit(streamGroup_);
    port_->setObjectName(ui::IdName(kForwardPort));
    // Ten digits let a number such as 70000 be typed. The range is checked when the field loses
    // the focus and again on Apply, where a message can name the limit.
    port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), port_));
    port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    port_->installEventFilter(this);
    streamRow->addWidget(passAll_);
    streamRow->addWidget(nulls_);
    streamRow->addWidget(address_, 1);
    streamRow->addWidget(colon_);
    streamRow->addWidget(port_);
    layout->addWidget(streamGroup_);
    // These stay hidden until OnInitDialog finds a model with a stream destination.
    for (QWidget* control : std::initializer_list<QWidget*>{streamGroup_, passAll_, nulls_, address_, colon_, port_})
        control->hide();

    QDialogButtonBox* buttons = ui::ApplyExitButtons(*this, kApplyButton);
    applyButton_ = buttons->findChild<QPushButton*>(ui::IdName(kApplyButton));
    layout->addWidget(buttons);

    // The slots take no arguments, so the checked state that triggered carries is dropped. The
    // menus belong to the dialog and are made once; Menu finds them by id.
    const auto menu = [this](int id, std::initializer_list<std::pair<const char*, void (CMPEConfigDlg::*)()>> items) {
        auto* made = new QMenu(this);
        made->setObjectName(ui::IdName(id));
        for (const auto& [text, slot] : items) connect(made->addAction(QString::fromUtf8(text)), &QAction::triggered, this, slot);
        return made;
    };
    rowMenu_ = menu(kRowMenu, {{"Delete", &CMPEConfigDlg::OnMenuDelete}});
    mpeRowMenu_ = menu(kMpeRowMenu, {{"Add", &CMPEConfigDlg::OnMenuAdd}, {"Delete", &CMPEConfigDlg::OnMenuDelete}});
    rawRowMenu_ = menu(kRawRowMenu, {{"Add", &CMPEConfigDlg::OnMenuAdd},
                                     {"Delete", &CMPEConfigDlg::OnMenuDelete},
                                     {"Set Destination", &CMPEConfigDlg::OnMenuSetDestination}});
    keyMenu_ = menu(kKeyMenu, {{"Add/Edit Fixed Keys", &CMPEConfigDlg::OnFixedKeys},
                               {"Delete Odd Fixed Key", &CMPEConfigDlg::OnDeleteOddKey},
                               {"Delete Even Fixed Key", &CMPEConfigDlg::OnDeleteEvenKey}});

    connect(addButton_, &QPushButton::clicked, this, &CMPEConfigDlg::OnAdd);
    connect(deleteButton_, &QPushButton::clicked, this, &CMPEConfigDlg::OnDelete);
    connect(deleteAllButton_, &QPushButton::clicked, this, &CMPEConfigDlg::OnDeleteAll);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMPEConfigDlg::OnApply);
    connect(keyButton_, &QToolButton::clicked, this, &CMPEConfigDlg::OnFixedKeys);
    // clicked, unlike toggled, is not emitted by setChecked. OnInitDialog can therefore set both
    // boxes from the receiver's values without staging a change.
    connect(passAll_, &QCheckBox::clicked, this, &CMPEConfigDlg::OnPassAll);
    connect(nulls_, &QCheckBox::clicked, this, &CMPEConfigDlg::OnNulls);
    connect(address_, &ui::IpAddressEdit::fieldChanged, this, &CMPEConfigDlg::OnForwardAddressChanged);
    // textChanged is also emitted for text set by UpdateControls, so FixedKeyPid follows the field
    // whether the number was typed, taken from an item or cleared.
    connect(entry_, &QLineEdit::textChanged, this, [this] {
        if (hasFixedKeys) OnPidChange();
    });
    connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        int item = -1;
        bool onImage = false;
        HitTest(pos, item, onImage);
        OnListRightClick(item, onImage, list_->viewport()->mapToGlobal(pos));
    });
    // The delegate reports the end of an edit here; RevertModelCache is its hint for a cancelled
    // one.
    connect(list_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                FinishInPlaceEdit(editor, hint == QAbstractItemDelegate::RevertModelCache);
            });
    ui::KeepTitleVisible(*this);
}

CMPEConfigDlg::~CMPEConfigDlg()
{
    // The base's destructor hides the window, which takes the focus out of the address field: its
    // report must not reach this part of the object, which is gone by then.
    address_->disconnect(this);
}

QMenu* CMPEConfigDlg::Menu(int id) const
{
    switch (id) {
        case kRowMenu: return rowMenu_;
        case kMpeRowMenu: return mpeRowMenu_;
        case kRawRowMenu: return rawRowMenu_;
        case kKeyMenu: return keyMenu_;
        default: return nullptr;
    }
}

void CMPEConfigDlg::SetDevice(ReceiverDevice* receiver)
{
    // The receiver may be null: no parameter then counts as present, the list stays empty and the
    // handlers that need a device return at once.
    device = receiver;
    OnInitDialog();
}

// --- values ----------------------------------------------------------------------------------

long CMPEConfigDlg::CurrentLong(int id)
{
    // The lock is held until the value has been converted, not just until it has been found.
    auto lock = device->LockValues();
    return device->GetParam(id, false)->AsLong();
}

int CMPEConfigDlg::PidRow(long value)
{
    auto lock = device->LockValues();
    // The cast undoes the sign of AsShort, so that a stored 65535 compares as 65535 and not as -1.
    // The first matching row wins, and -1 says that there is none.
    for (int row = 0; row < pidListSize; ++row)
        if (static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort()) == value) return row;
    return -1;
}

bool CMPEConfigDlg::RowIsRaw(int row)
{
    auto lock = device->LockValues();
    return device->GetTableValue(RAW_FORWARD_FLAG, row, true)->AsBool();
}

void CMPEConfigDlg::UpdateData()
{
    entryText = entry_->text().toStdString();
    uint64_t port = 0;
    const std::string digits = port_->text().toStdString();
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    (void)end;
    // Text without digits gives 0, which the port checks refuse. A number beyond 32 bits is capped
    // and not cut: 4294967376 would otherwise wrap to port 80 and pass as valid.
    forwardPort = error == std::errc() ? static_cast<uint32_t>(std::min<uint64_t>(port, UINT32_MAX)) : 0;
}

void CMPEConfigDlg::UpdateControls()
{
    entryLabel_->setText(QString::fromStdString(entryLabel));
    // Setting the text moves the cursor to the end, so a field that already holds the text is left
    // alone.
    if (entry_->text().toStdString() != entryText) entry_->setText(QString::fromStdString(entryText));
    port_->setText(QString::number(forwardPort));
}

// --- the run's start -------------------------------------------------------------------------

void CMPEConfigDlg::OnInitDialog()
{
    ui::WaitCursor wait;
    // A size the model lacks, or a negative one, becomes 0. Loops over a missing table then have
    // no rows to visit.
    const auto size = [this](int id) { return device && device->HasParam(id) ? std::max(0, CurrentShort(*device, id)) : 0; };
    const auto has = [this](int id) { return device && device->HasParam(id); };
    pidListSize = size(SIZE_PID_LIST);
    programListSize = size(SIZE_VPROGRAM_LIST);
    fixedKeyListSize = size(SIZE_FIXED_KEY_LIST);
    hasRawForward = has(RAW_FORWARD_FLAG);
    hasMiniPat = has(SIZE_MINI_PAT_LIST);
    hasFixedKeys = has(SIZE_FIXED_KEY_LIST);
    hasPidList = has(SIZE_PID_LIST);
    hasProgramList = has(SIZE_VPROGRAM_LIST);
    // A model that also has DESTINATION_MASK does not get the group, even if it has a stream
    // address.
    hasStreamGroup = has(STREAM_DESTINATION_IP) && !has(DESTINATION_MASK);

    // The program wording is for models without a PID table; where both tables exist, the PID
    // wording is shown.
    const bool programsOnly = hasProgramList && !hasPidList;
    addGroup_->setTitle(programsOnly ? QStringLiteral("Add Program") : QStringLiteral("Add PID"));
    entryLabel = programsOnly ? "Prog ID" : "PID";

    setWindowTitle(DataMode() ? QStringLiteral("Data") : QStringLiteral("IP Data"));
    for (QWidget* control : std::initializer_list<QWidget*>{rawHint_, rawRadio_, mpeRadio_}) control->setVisible(DataMode());
    // Each run starts with MPE chosen. StagePidRow reads this button when it sets the raw flag of
    // an added PID.
    mpeRadio_->setChecked(true);

    keyButton_->setVisible(hasFixedKeys);

    streamGroup_->setVisible(hasStreamGroup);
    bool passAll = false;
    if (hasStreamGroup) {
        // The constructor hid these controls one by one, so showing the group alone would leave
        // them hidden.
        for (QWidget* control : std::initializer_list<QWidget*>{address_, colon_, port_, passAll_}) control->show();
        // A missing text is read as an empty one; when no address comes out of it, the field is
        // cleared so that it does not keep the last receiver's address.
        const std::optional<uint32_t> address = ScanStoredAddress(CurrentText(*device, STREAM_DESTINATION_IP).value_or(""));
        if (address)
            address_->SetAddress(*address);
        else
            address_->Clear();
        forwardPort = static_cast<uint32_t>(CurrentLong(STREAM_DESTINATION_PORT));
        nulls_->setVisible(has(FORWARD_NULLS_FLAG));
        if (has(FORWARD_NULLS_FLAG)) nulls_->setChecked(CurrentShort(*device, FORWARD_NULLS_FLAG) != 0);
        passAll_->setEnabled(true);
        passAll = CurrentShort(*device, FORWARD_ALL_FLAG) != 0;
        passAll_->setChecked(passAll);
    } else {
        forwardPort = 0;
    }
    // passAll is still false for a model without the group, which leaves the list and the entry
    // enabled.
    EnableForPassAll(passAll);

    selectedItem = 0;
    changed = false;
    editedItem_ = nullptr;
    entryText.clear();
    UpdateControls();
    FillList();
    entry_->setFocus();
    // The controls the model shows may need more room than the last run's.
    resize(QDialog::size().expandedTo(sizeHint()));
}

void CMPEConfigDlg::EnableForPassAll(bool passAll)
{
    // Passing the whole stream and picking single PIDs exclude each other: the destination fields
    // are enabled in the first case, the list and its buttons in the second. The nulls box also
    // needs its own parameter.
    nulls_->setEnabled(passAll && hasStreamGroup && device && device->HasParam(FORWARD_NULLS_FLAG));
    address_->setEnabled(passAll);
    port_->setEnabled(passAll);
    for (QWidget* control : std::initializer_list<QWidget*>{list_, entry_, addButton_, deleteButton_, deleteAllButton_})
        control->setEnabled(!passAll);
}

// --- the list --------------------------------------------------------------------------------

QListWidgetItem* CMPEConfigDlg::MakeItem(const std::string& text, ItemKind kind, int number)
{
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setData(kKindRole, static_cast<int>(kind));
    // -1 stands for no picture: program items have none, nor do PID items on a model without fixed
    // keys. The item belongs to nobody until InsertItem gives it to the list.
    int image = -1;
    if (hasFixedKeys && kind == PidItem) image = FixedKeyTable(*device, fixedKeyListSize).StateImage(number);
    item->setData(kStateImageRole, image);
    if (image >= 0) item->setIcon(KeyIcon(stateImages_[static_cast<size_t>(image)]));
    return item;
}

// The wanted index is a table row. Free and skipped rows have no item, so it can lie beyond the
// end: with PIDs in rows 0 and 7, the second goes in at 1.
void CMPEConfigDlg::InsertItem(int index, QListWidgetItem* item) { list_->insertItem(std::min(index, list_->count()), item); }

void CMPEConfigDlg::FillList()
{
    list_->clear();
    // clear() deletes the items, an edited one included, so the pointer to it must not outlive
    // them.
    editedItem_ = nullptr;
    if (!device) return;
    for (int row = 0; hasPidList && row < pidListSize; ++row) {
        std::string text;
        uint16_t pid = 0;
        {
            auto lock = device->LockValues();
            pid = static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort());
            // A free row has no item; leaving the block early still releases the lock.
            if (pid == kEmptyPid) continue;
            const bool raw = hasRawForward && device->GetTableValue(RAW_FORWARD_FLAG, row, true)->AsBool();
            // In a shared table the raw rows are A/V PIDs. They stay out of this list, although
            // they still take up rows and count as duplicates when a PID is added.
            if (AvShared() && raw) continue;
            // The number must stay at the start of the text: OnDelete and TakeItemNumber read it
            // back from there. OnListRightClick looks for RAW further on to choose its menu.
            text = NumberWithHex(pid);
            if (DataMode())
                text += raw ? " RAW " + device->GetTableValue(PID_DESTINATION_IP, row, true)->ToString() + ":" +
                                  device->GetTableValue(PID_DESTINATION_PORT, row, true)->ToString()
                            : std::string(" MPE");
        }
        // Made after the block has released the lock, since MakeItem goes to the device again
        // through FixedKeyTable.
        InsertItem(row, MakeItem(text, PidItem, pid));
    }
    for (int row = 0; hasProgramList && row < programListSize; ++row) {
        uint16_t number = 0;
        {
            auto lock = device->LockValues();
            number = static_cast<uint16_t>(device->GetTableValue(VPROGRAM_NUMBER, row, true)->AsShort());
            // Number 0 marks a free row. A destination port other than 0 marks a program that
            // another editor owns, so it is left out.
            if (number == 0 || device->GetTableValue(VPROGRAM_DESTINATION_PORT, row, true)->AsShort() != 0) continue;
        }
        InsertItem(row, MakeItem(NumberWithHex(number), ProgramItem, number));
    }
}

void CMPEConfigDlg::HitTest(const QPoint& viewportPos, int& item, bool& onStateImage) const
{
    item = -1;
    onStateImage = false;
    QListWidgetItem* hit = list_->itemAt(viewportPos);
    if (!hit) return;
    item = list_->row(hit);
    const QRect rect = list_->visualItemRect(hit);
    // The picture lies at the item's left edge. With icons 24 wide, the first 28 pixels count as
    // the picture, which allows for a small margin.
    onStateImage = hasFixedKeys && !hit->icon().isNull() && viewportPos.x() < rect.left() + list_->iconSize().width() + 4;
}

bool CMPEConfigDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The hit is worked out now, while the mouse position is at hand, and only its result
            // goes into the posted report.
            int item = -1;
            bool onImage = false;
            HitTest(mouse->position().toPoint(), item, onImage);
            // After the list has taken the click (its selection), as the list's own click notice.
            ui::PostEditReport(this, [this, item, onImage] {
                OnListClick(item, onImage);
                return true;
            });
        }
    } else if (watched == port_ && event->type() == QEvent::FocusOut && device && hasStreamGroup && port_->isEnabled()) {
        // Posted, so that the check and its message come after the focus change and not in the
        // middle of it. The device is tested again when the report runs, as it may have been taken
        // away by then.
        ui::PostEditReport(this, [this] { return !device || OnForwardPortKillFocus(); });
    }
    // The filter only watches: the event goes on in every case, so selection and focus work as
    // usual.
    return QDialog::eventFilter(watched, event);
}

void CMPEConfigDlg::TakeItemNumber(int item)
{
    QListWidgetItem* hit = list_->item(item);
    if (!hit) return;
    entryText = std::to_string(LeadingNumber(hit->text().toStdString()).value_or(0));
    UpdateControls();
    // Called here as well because UpdateControls leaves an unchanged field alone, and then no
    // textChanged comes. Without this call, a second click on the same PID would not load its keys
    // again.
    OnPidChange();
}

void CMPEConfigDlg::OpenMenu(QMenu* menu, const QPoint& globalPos)
{
    lastMenu_ = menu;
    // popup returns at once; the choice arrives later through the slots connected in the
    // constructor.
    menu->popup(globalPos);
}

void CMPEConfigDlg::OnListClick(int item, bool onStateImage)
{
    // A click beside the items gives -1 and leaves the earlier selection and entry as they were.
    if (item < 0 || !device) return;
    selectedItem = item;
    if (!hasFixedKeys) return;
    // Must come before OnFixedKeys, which works on the entry and on FixedKeyPid and not on the
    // item.
    TakeItemNumber(item);
    if (onStateImage) OnFixedKeys();
}

void CMPEConfigDlg::OnListRightClick(int item, bool onStateImage, const QPoint& globalPos)
{
    if (item < 0 || !device) return;
    selectedItem = item;
    // The entries of the key menu act on the PID last loaded, so the clicked item's number is
    // taken over before any menu opens.
    if (hasFixedKeys) TakeItemNumber(item);
    if (onStateImage && hasFixedKeys) {
        OpenMenu(keyMenu_, globalPos);
        return;
    }
    if (!DataMode()) {
        OpenMenu(rowMenu_, globalPos);
        return;
    }
    // An item's kind is told by its text alone: FillList and StagePidRow write RAW after the
    // number of a raw PID, and the search starts past the first character.
    const QString text = list_->item(item)->text();
    OpenMenu(text.indexOf(QStringLiteral("RAW"), 1) >= 1 ? rawRowMenu_ : mpeRowMenu_, globalPos);
}

// --- adding ----------------------------------------------------------------------------------

bool CMPEConfigDlg::RefuseWhenFull()
{
    if (hasPidList) {
        int used = 0, ipData = 0;
        for (int row = 0; row < pidListSize; ++row) {
            // The lock is taken afresh for each row and so is free again before the message below
            // opens.
            auto lock = device->LockValues();
            if (static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort()) == kEmptyPid) continue;
            ++used;
            // Without a raw flag in the model, every used row counts as IP data.
            if (!hasRawForward || !device->GetTableValue(RAW_FORWARD_FLAG, row, true)->AsBool()) ++ipData;
        }
        if (used >= pidListSize) {
            // The table is full at this point, so the rows that are not IP data must be A/V: 32
            // rows with 20 IP data PIDs are reported as 20 and 12.
            Stop(this,
                 hasMiniPat ? FormatText("Unable to add PID -- Table Full, %u IP Data PIDs and %u A/V PIDs",
                                         static_cast<unsigned>(ipData), static_cast<unsigned>(pidListSize - ipData))
                            : std::string("Unable to add PID -- Table Full"),
                 "Table Full");
            return true;
        }
    }
    if (hasProgramList) {
        int used = 0, ipData = 0;
        for (int row = 0; row < programListSize; ++row) {
            auto lock = device->LockValues();
            if (device->GetTableValue(VPROGRAM_NUMBER, row, true)->AsShort() == 0) continue;
            ++used;
            // The port tells the two kinds of program apart, as the raw flag does for PIDs.
            if (device->GetTableValue(VPROGRAM_DESTINATION_PORT, row, true)->AsShort() == 0) ++ipData;
        }
        if (used >= programListSize) {
            Stop(this,
                 hasMiniPat ? FormatText("Unable to add Program -- Table Full, %u IP Data Programs and %u A/V Programs",
                                         static_cast<unsigned>(ipData), static_cast<unsigned>(programListSize - ipData))
                            : std::string("Unable to add Program -- Table Full"),
                 "Table Full");
            return true;
        }
    }
    return false;
}

// Writes a PID to the first free row and shows it, in the edited item if there is one and
// otherwise in a new item. On false nothing was staged and the edited item is untouched; it is
// then up to the caller to delete it.
bool CMPEConfigDlg::StagePidRow(long value, bool inPlace, QListWidgetItem* edited)
{
    int freeRow = -1;
    int duplicate = -1;
    {
        auto lock = device->LockValues();
        // One pass finds both the first free row and a duplicate, and runs to the end because a
        // duplicate may lie behind the free row.
        for (int row = 0; row < pidListSize; ++row) {
            const long pid = static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort());
            if (pid == kEmptyPid && freeRow < 0) freeRow = row;
            if (pid == value && duplicate < 0) duplicate = row;
        }
    }
    if (duplicate >= 0) {
        // A raw row of a shared table has no item here, so the message says where the PID is; a
        // plain "already there" would send the operator searching the list in vain. The block
        // above has released the lock by now.
        Stop(this, AvShared() && RowIsRaw(duplicate) ? "PID already exists as an A/V PID!" : "PID is already there!",
             "PID Exists");
        return false;
    }
    if (freeRow < 0) return false;  // the full table was refused before
    device->SetTableValue(PID, freeRow, std::to_string(value));
    std::string text = NumberWithHex(static_cast<uint16_t>(value));
    if (inPlace) {
        // The RAW and MPE buttons do not count for a PID typed into the list. Freeing a row
        // overwrites just its PID, so without these writes the new PID would inherit the flag and
        // mask of the row's last one.
        if (hasRawForward) device->SetTableValue(RAW_FORWARD_FLAG, freeRow, "0");
        if (hasMiniPat) device->SetTableValue(DESTINATION_MASK, freeRow, "0");
    } else if (AvShared()) {
        device->SetTableValue(DESTINATION_MASK, freeRow, "0");
        device->SetTableValue(RAW_FORWARD_FLAG, freeRow, "0");
    } else if (DataMode()) {
        const bool mpe = mpeRadio_->isChecked();
        // The raw flag is the opposite of the MPE button. The text repeats the choice, because the
        // menus go by it.
        device->SetTableValue(RAW_FORWARD_FLAG, freeRow, mpe ? "0" : "1");
        text += mpe ? " MPE" : " RAW";
    }
    changed = true;
    if (edited) {
        // The item is already in the list, so it gets its final text in place; inserting it again
        // would be wrong.
        edited->setText(QString::fromStdString(text));
        edited->setData(kKindRole, static_cast<int>(PidItem));
    } else {
        InsertItem(freeRow, MakeItem(text, PidItem, static_cast<int>(value)));
    }
    return true;
}

// The counterpart of StagePidRow with the same contract, but 0 marks a free row here. Callers must
// therefore pass a value of at least 1.
bool CMPEConfigDlg::StageProgramRow(long value, QListWidgetItem* edited)
{
    int freeRow = -1;
    {
        auto lock = device->LockValues();
        for (int row = 0; row < programListSize; ++row) {
            const long number = device->GetTableValue(VPROGRAM_NUMBER, row, true)->AsLong();
            if (number == value) {
                // Released by hand because the return is still inside the locked block, and the
                // lock must not be held while the message is up.
                lock.unlock();
                Stop(this, "Program is already there!", "Program Exists");
                return false;
            }
            if (number == 0 && freeRow < 0) freeRow = row;
        }
    }
    if (freeRow < 0) return false;
    device->SetTableValue(VPROGRAM_NUMBER, freeRow, std::to_string(value));
    const std::string text = NumberWithHex(static_cast<uint16_t>(value));
    changed = true;
    if (edited) {
        edited->setText(QString::fromStdString(text));
        edited->setData(kKindRole, static_cast<int>(ProgramItem));
    } else {
        InsertItem(freeRow, MakeItem(text, ProgramItem, static_cast<int>(value)));
    }
    return true;
}

void CMPEConfigDlg::OnAdd()
{
    if (!device) return;
    UpdateData();
    // An empty entry is ignored without a message, before the tables are even counted.
    if (entryText.empty() || RefuseWhenFull()) return;
    const std::optional<uint32_t> parsed = ParseTypedNumber(entryText);
    // long has 32 bits on some platforms, where a larger number would turn negative. Such a
    // number, like text that is no number, becomes -1 and fails both range checks below.
    const long value = parsed && *parsed <= 0x7fffffffu ? static_cast<long>(*parsed) : -1;
    if (hasPidList) {
        if (value < 0 || value > kLargestPid) {
            Stop(this, "Invalid PID value", "Error");
            return;
        }
        // The result is not used: a duplicate has been reported, and the steps below run either
        // way. Keys entered for a PID already in the table are thus still staged.
        StagePidRow(value, false, nullptr);
    }
    if (hasProgramList) {
        // 0 is refused for programs but allowed for PIDs, as it marks a free row in this table
        // alone.
        if (value < 1 || value > kLargestProgram) {
            Stop(this, "Invalid Program value", "Error");
            return;
        }
        StageProgramRow(value, nullptr);
    }
    if (hasFixedKeys) {
        // Has to stand between two other steps. It stages keys just for a PID that has a row, so
        // it follows StagePidRow; and clearing the entry below runs OnPidChange, which replaces
        // FixedKeyPid, so it comes before that.
        StageFixedKeys();
        // Rebuilt as a whole so that the items show the key state just staged.
        FillList();
    }
    entryText.clear();
    UpdateControls();
}

void CMPEConfigDlg::OnMenuAdd()
{
    if (!device || RefuseWhenFull()) return;
    int row = -1;
    {
        auto lock = device->LockValues();
        // Finds the row that the staging will also choose, the first free one, so the blank item
        // opens about where the finished one belongs. The program table is searched only when
        // there is no PID table.
        for (int r = 0; hasPidList && r < pidListSize && row < 0; ++r)
            if (static_cast<uint16_t>(device->GetTableValue(PID, r, true)->AsShort()) == kEmptyPid) row = r;
        for (int r = 0; !hasPidList && hasProgramList && r < programListSize && row < 0; ++r)
            if (device->GetTableValue(VPROGRAM_NUMBER, r, true)->AsShort() == 0) row = r;
    }
    // Made without MakeItem, as there is no number yet to look up keys for. Nothing is staged
    // until the edit ends.
    auto* item = new QListWidgetItem(QString());
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(kKindRole, static_cast<int>(hasPidList ? PidItem : ProgramItem));
    item->setData(kStateImageRole, -1);
    InsertItem(std::max(row, 0), item);
    // Set before the editor opens: FinishInPlaceEdit ignores the end of an edit that has no item
    // here.
    editedItem_ = item;
    editCancelled_ = false;
    list_->setCurrentItem(item);
    // The edit ends (Enter, Escape, the focus gone) in OnEndLabelEdit, which closes the editor.
    list_->openPersistentEditor(item);
    if (QWidget* editor = list_->itemWidget(item)) editor->setFocus();
}

void CMPEConfigDlg::FinishInPlaceEdit(QWidget* editor, bool cancelled)
{
    // Ends reported after the edit was settled, such as the one from closing the editor, stop
    // here.
    if (!editedItem_) return;
    // Escape ends the edit with the cancel hint; but the list, taking the focus back from the editor
    // as it closes it, has the edit end once more before that, without the hint. A cancel by either
    // end cancels the edit.
    if (cancelled) editCancelled_ = true;
    const auto* field = qobject_cast<QLineEdit*>(editor);
    // The text is copied now because the editor may be gone when the posted report runs.
    // editCancelled_ is read only then, so a cancel that arrives in between still counts.
    const std::string text = field ? field->text().toStdString() : std::string();
    // Once the list has closed its editor.
    ui::PostEditReport(this, [this, text] { return OnEndLabelEdit(editCancelled_ ? std::string() : text); });
}

bool CMPEConfigDlg::OnEndLabelEdit(const std::string& text)
{
    editCancelled_ = false;
    // An edit can end twice and so post two reports. Taking the pointer out first lets one of them
    // work and makes the other return without touching an item that may be deleted.
    QListWidgetItem* item = std::exchange(editedItem_, nullptr);
    if (!item) return true;
    list_->closePersistentEditor(item);
    if (!device) return true;
    // Empty text, which also stands for a cancelled edit, becomes -1. The blank item then goes the
    // same way as one with an invalid number.
    const std::optional<uint32_t> parsed = text.empty() ? std::nullopt : ParseTypedNumber(text);
    const long value = parsed && *parsed <= 0x7fffffffu ? static_cast<long>(*parsed) : -1;
    bool accepted = true;  // a row refused by the staging said why
    if (hasPidList) {
        if (value < 0 || value > kLargestPid) {
            // Deleted before the message opens, so no blank line is left standing behind it.
            delete item;
            Stop(this, "Invalid PID value", "Error");
            return false;
        }
        if (!StagePidRow(value, true, item)) {
            delete item;
            // With a program table as well, the code below goes on; the null pointer makes
            // StageProgramRow insert an item of its own instead of writing to the deleted one.
            item = nullptr;
            accepted = false;
        }
    }
    if (hasProgramList) {
        if (value < 1 || value > kLargestProgram) {
            delete item;
            Stop(this, "Invalid Program value", "Error");
            return false;
        }
        if (!StageProgramRow(value, item)) {
            delete item;
            accepted = false;
        }
    }
    // false tells a waiting Apply or Exit that the edit was refused.
    return accepted;
}

// --- deleting --------------------------------------------------------------------------------

void CMPEConfigDlg::OnDelete()
{
    if (!device) return;
    if (list_->selectedItems().isEmpty()) {
        ui::ShowMessage(this, hasPidList ? "No PIDS are selected!" : "No Programs are selected!", "ERROR");
        return;
    }
    changed = true;
    FixedKeyTable keys(*device, fixedKeyListSize);
    for (int i = list_->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = list_->item(i);
        if (!item->isSelected()) continue;
        const long number = LeadingNumber(item->text().toStdString()).value_or(0);
        // The same number can be both a PID and a program, so the kind stored in the item decides
        // which table is changed.
        if (item->data(kKindRole).toInt() == PidItem) {
            const int row = PidRow(number);
            // A row is freed by its marker alone; the flags and the destination in its other
            // columns stay as they are.
            if (row >= 0) device->SetTableValue(PID, row, std::to_string(kEmptyPid));
            // Keys go with their PID unless they are to be remembered, in which case they stay in
            // the key table without a PID row.
            if (hasFixedKeys && RememberFixedKeys == 0) keys.FreeKeysOf(static_cast<int>(number));
        } else {
            int row = -1;
            {
                auto lock = device->LockValues();
                for (int r = 0; r < programListSize && row < 0; ++r)
                    if (device->GetTableValue(VPROGRAM_NUMBER, r, true)->AsLong() == number) row = r;
            }
            if (row >= 0) device->SetTableValue(VPROGRAM_NUMBER, row, "0");
        }
        // The pointer must be cleared before the item is deleted; a report of the edit that is
        // still posted then finds null and stops.
        if (item == editedItem_) {
            list_->closePersistentEditor(item);
            editedItem_ = nullptr;
        }
        delete item;
    }
}

void CMPEConfigDlg::OnMenuDelete()
{
    OnDelete();
    // The deletion goes by the list's selection, not by selectedItem, whose index no longer means
    // anything afterwards.
    selectedItem = -1;
}

void CMPEConfigDlg::OnDeleteAll()
{
    if (!device) return;
    // Rows that other editors own stay, and so do their keys: the raw rows of the PID table and
    // the programs with a destination port.
    std::set<int> keptPids;
    for (int row = 0; hasPidList && row < pidListSize; ++row) {
        // RowIsRaw reads a flag that some models lack, so hasRawForward must be tested first.
        if (hasRawForward && RowIsRaw(row)) {
            auto lock = device->LockValues();
            keptPids.insert(static_cast<uint16_t>(device->GetTableValue(PID, row, true)->AsShort()));
            continue;
        }
        device->SetTableValue(PID, row, std::to_string(kEmptyPid));
    }
    for (int row = 0; hasProgramList && row < programListSize; ++row) {
        bool shown = false;
        {
            auto lock = device->LockValues();
            // The same test as in FillList, so that exactly the programs the list can show are
            // freed.
            shown = device->GetTableValue(VPROGRAM_NUMBER, row, true)->AsShort() != 0 &&
                    device->GetTableValue(VPROGRAM_DESTINATION_PORT, row, true)->AsShort() == 0;
        }
        if (shown) device->SetTableValue(VPROGRAM_NUMBER, row, "0");
    }
    if (hasFixedKeys && RememberFixedKeys == 0) {
        FixedKeyTable keys(*device, fixedKeyListSize);
        // Goes through the key rows and not the items, so keys of PIDs that had no row are freed
        // too. If PID 300 sits in a raw row, it is in keptPids and its keys stay.
        for (int row = 0; row < fixedKeyListSize; ++row) {
            const int pid = keys.PidOf(row);
            if (pid != kNoFixedKeyPid && !keptPids.contains(pid)) keys.FreeRow(row);
        }
    }
    changed = true;
    FillList();
}

// --- the stream destination ------------------------------------------------------------------

void CMPEConfigDlg::OnPassAll()
{
    if (!device) return;
    changed = true;
    const bool checked = passAll_->isChecked();
    // Staged right away, while the destination is checked on Apply; the box can thus be ticked
    // before an address is typed.
    device->SetParam(FORWARD_ALL_FLAG, checked ? "1" : "0");
    EnableForPassAll(checked);
}

void CMPEConfigDlg::OnNulls()
{
    if (!device) return;
    changed = true;
    device->SetParam(FORWARD_NULLS_FLAG, nulls_->isChecked() ? "1" : "0");
}

void CMPEConfigDlg::OnForwardAddressChanged()
{
    if (!device) return;
    std::array<uint8_t, 4> bytes{};
    address_->GetAddress(bytes);
    if (bytes[0] == 0) {
        Stop(this, "IP Address can not start with 0", "Error");
        // The refused address is replaced by the stored one. If none can be read, the field is
        // emptied.
        const std::optional<uint32_t> current = ScanStoredAddress(CurrentText(*device, STREAM_DESTINATION_IP).value_or(""));
        if (current)
            address_->SetAddress(*current);
        else
            address_->Clear();
        return;
    }
    // Half typed: nothing is staged until the four fields are filled (Apply refuses it).
    if (address_->IsPartlyFilled()) return;
    const std::string text = FormatText("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    if (device->ParamEquals(STREAM_DESTINATION_IP, text, false)) {
        // The receiver's own address typed back: nothing of an earlier entry stays pending.
        device->RevertParam(STREAM_DESTINATION_IP);
        return;
    }
    changed = true;
    device->SetParam(STREAM_DESTINATION_IP, text);
}

bool CMPEConfigDlg::OnForwardPortKillFocus()
{
    if (!device) return true;
    UpdateData();
    // Read before the check, as it serves both to restore a refused entry and to recognise an
    // unchanged one.
    const long current = CurrentLong(STREAM_DESTINATION_PORT);
    if (forwardPort < 1 || forwardPort > kLargestPort) {
        Stop(this, "Forward port must be 1-65535", "Error");
        // A refused port such as 0 or 70000 is replaced by the stored one and nothing is staged.
        // The false returned below keeps Apply from going on with it.
        forwardPort = static_cast<uint32_t>(current);
        UpdateControls();
        return false;
    }
    if (static_cast<long>(forwardPort) == current) {
        // An earlier port may still be pending, so it is taken back. changed stays as it was,
        // since other edits may have set it.
        device->RevertParam(STREAM_DESTINATION_PORT);
        return true;
    }
    changed = true;
    device->SetParam(STREAM_DESTINATION_PORT, std::to_string(forwardPort));
    return true;
}

int CMPEConfigDlg::ValidateStreamDestination()
{
    // Without Pass All the destination fields are disabled, so what they hold is not checked.
    if (!hasStreamGroup || !passAll_->isChecked()) return 0;
    UpdateData();
    std::array<uint8_t, 4> bytes{};
    address_->GetAddress(bytes);
    int code = 0;
    // A blank field is no 0: an address with one is incomplete.
    if (address_->IsPartlyFilled())
        code = 4;
    else if (bytes[0] == 0)
        code = 1;
    else if (forwardPort == 0)
        code = 2;
    else if (forwardPort > kLargestPort)
        code = 3;
    // Indexed by code, so the order must match the assignments above: port 70000 gives code 3 and
    // the range message. The code is also the result, with 0 for a valid destination.
    static const char* const kMessages[] = {"", "IP Address can not start with 0", "Forward port can not be 0",
                                            "Forward port can not be > 65535", kIncompleteDestination};
    if (code != 0) Stop(this, kMessages[code], "Error");
    return code;
}

// --- apply and exit --------------------------------------------------------------------------

void CMPEConfigDlg::OnApply()
{
    // An edit ended just before (the press on Apply closed its editor or left the port) is taken
    // or refused first.
    if (!device || !ui::SettleEditReports()) return;
    if (ValidateStreamDestination() != 0) return;
    const std::optional<bool> applied = ui::RunBeside(device, [this] { return device->ApplyConfig(0); });
    if (!applied) return;  // a refused edit has said why; nothing went out
    // The upload itself failed: the dialog stays open with changed still set, so Apply can be
    // tried again and Exit still asks.
    if (!*applied) {
        Stop(this,
             hasPidList ? "Unable to upload new PID table to receiver!\n" : "Unable to upload new Program table to receiver!\n",
             "Error");
        return;
    }
    ui::ShowMessage(this, "New configuration successfully applied", "Success", ui::Icon::Information);
    changed = false;
    QDialog::accept();
}

void CMPEConfigDlg::OnCancel()
{
    // Every way out (Exit, Escape, the close box) ends an open edit as the press on Exit does, and
    // takes or refuses it first: a taken one counts as a change.
    if (!ui::EndOpenEdit(*this)) return;
    if (changed) {
        if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return;
        // Drops what was staged, including rows freed in the key management dialog, which reports
        // them through the same flag.
        if (device) device->DiscardChanges();
        changed = false;
    }
    QDialog::reject();
}

void CMPEConfigDlg::OnOK()
{
    // In the entry field Enter means Add; elsewhere it presses the button that has the focus.
    if (focusWidget() == entry_)
        OnAdd();
    else
        ui::PressFocusedButton(*this);
}

void CMPEConfigDlg::keyPressEvent(QKeyEvent* event)
{
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter is kept from QDialog, which would click its default button instead.
    event->accept();
    OnOK();
}

// --- fixed keys ------------------------------------------------------------------------------

void CMPEConfigDlg::OnPidChange()
{
    if (!device || !hasFixedKeys) return;
    UpdateData();
    const std::optional<uint32_t> parsed = ParseTypedNumber(entryText);
    // The cap keeps a large number from turning negative as an int. Text that is no number gives
    // 0, which OnFixedKeys refuses.
    FixedKeyPid = parsed ? static_cast<int>(std::min<uint32_t>(*parsed, INT_MAX)) : 0;
    FixedKeyTable(*device, fixedKeyListSize).LoadDisplays(FixedKeyPid, !entryText.empty());
}

// The device is used without a test, so callers must have checked it, as OnFixedKeys does.
bool CMPEConfigDlg::IsFixedKeyTableFull() { return FixedKeyTable(*device, fixedKeyListSize).IsFull(); }

void CMPEConfigDlg::OnFixedKeys()
{
    if (!device || !hasFixedKeys) return;
    UpdateData();
    // Tested before the entry: a full table has to be cleared first, whatever PID is typed.
    if (IsFixedKeyTableFull()) {
        ui::ShowMessage(this, "The Fixed Key Table is Full!  Please use the following dialog to free some keys.", "Error");
        // Given the address of changed, the dialog marks this one as changed when it frees rows,
        // so leaving asks about them. After it closes, the keys at hand are staged, now that there
        // may be room.
        CKeyManagementDialog keys(this, device, &changed);
        ui::Exec(keys);
        StageFixedKeys();
        FillList();
        UpdateControls();
        return;
    }
    if (entryText.empty()) {
        FixedKeyPid = 0;
        ui::ShowMessage(this, "No PID has been entered or selected!", "ERROR");
        return;
    }
    // kNoFixedKeyPid marks a free row of the key table, so it and the numbers above it can have no
    // keys; 0 is refused as well and also stands for text that is no number.
    if (FixedKeyPid <= 0 || FixedKeyPid >= kNoFixedKeyPid) {
        ui::ShowMessage(this, "PID is invalid or not eligable for fixed keys!", "ERROR");
        return;
    }
    {
        CFixedKeyDlg keys(this);
        // The inner block ends this dialog's life before staging starts, which may open a message
        // of its own.
        ui::Exec(keys);
    }
    StageFixedKeys();
    FillList();
}

void CMPEConfigDlg::StageFixedKeys()
{
    if (!device || !hasFixedKeys) return;
    UpdateData();
    FixedKeyTable keys(*device, fixedKeyListSize);
    // This special pair of texts is not stored as keys. It fills the free rows instead, and counts
    // as a change only if there were any.
    if (IsFixedKeyTestEntry(OddKeyText, EvenKeyText)) {
        if (keys.FillFreeRowsWithIndexes() > 0) changed = true;
        return;
    }
    // Keys are staged only for a PID that has a row. For one that is typed but not yet added,
    // nothing happens here; OnAdd calls this again once the row exists.
    if (PidRow(FixedKeyPid) < 0) return;
    // StageKeys gets both texts and the changed flag; an empty result means that there is nothing
    // to report.
    const std::string error = keys.StageKeys(FixedKeyPid, OddKeyText, EvenKeyText, changed);
    if (!error.empty()) ui::ShowMessage(this, error, "Error");
}

void CMPEConfigDlg::OnDeleteOddKey()
{
    // A key is removed by staging the pair again with this text empty and the other as loaded. The
    // right click that opened the menu has loaded both for the clicked PID.
    OddKeyText.clear();
    StageFixedKeys();
    FillList();
    UpdateControls();
}

void CMPEConfigDlg::OnDeleteEvenKey()
{
    EvenKeyText.clear();
    StageFixedKeys();
    // Rebuilds the items so that the PID's picture no longer shows the removed key.
    FillList();
    UpdateControls();
}
