/*
 * Lets the operator pick a receiver from those already found or from a saved list of addresses.
 * SetReceiverList must run after construction, as it fills both tables and supplies the receiver
 * list and the owner that the double clicks use. A double click on a found row selects a receiver
 * already in that list; one on a managed row first probes the address, then adopts and appends the
 * receiver that answers. Either way selectedIndex is set before the dialog accepts. The managed
 * table itself holds the data: additions, deletions and replaced identities change its rows, and
 * the whole table is then saved.
 */
#include "console/DeviceManagementDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "console/ManagedListPath.h"
#include "console/ReceiverByAddress.h"
#include "console/ReceiverFinder.h"
#include "console/ReceiverText.h"
#include "console/SupportedModels.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverList.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

// Both lists share the first three columns, so one set of indexes serves either; only the managed
// list has a name column.
constexpr int kTypeColumn = 0;
constexpr int kIpColumn = 1;
constexpr int kMacColumn = 2;
constexpr int kNameColumn = 3;
// Stands in a managed row for a type or MAC not yet learned. It is saved like other text and
// compared again on connecting, so changing the word would make rows in existing files look like
// known, different devices.
const std::string kUnknown = "Unknown";
// The columns' widths at the least; they grow to their contents. The lists are as wide as their
// columns when the dialog opens; afterwards they scroll.
constexpr std::array<int, 3> kFoundWidths = {133, 193, 208};
constexpr std::array<int, 4> kManagedWidths = {70, 94, 100, 270};

// A row of either list. The IP column sorts by address, first octet most significant (text that
// is no address counts as 255.255.255.255); the others as byte strings.
class ListRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // QTreeWidget calls this while sorting. It asks the tree for the current column, so the rows
    // compared must belong to a list.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget()->sortColumn();
        if (column == kIpColumn) return SortAddress(text(column)) < SortAddress(other.text(column));
        return text(column).toUtf8() < other.text(column).toUtf8();
    }

private:
    static uint32_t SortAddress(const QString& text)
    {
        return net::ParseIPv4(text.toStdString()).value_or(0xffffffffu);
    }
};

QTreeWidget* MakeList(QWidget* parent, int id, const QStringList& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(ui::IdName(id));
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorted on a header click only: rows added later go to the end.
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
    list->header()->setDefaultAlignment(Qt::AlignLeft);
    return list;
}

QPushButton* MakeButton(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(ui::IdName(id));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one. Here keyPressEvent decides what Enter does.
    button->setAutoDefault(false);
    return button;
}

std::string Text(const QTreeWidgetItem* item, int column) { return item->text(column).toStdString(); }

}  // namespace

CDeviceManagementDlg::CDeviceManagementDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Device List"));
    auto* layout = new QVBoxLayout(this);

    auto* foundGroup = new QGroupBox(QStringLiteral("Devices Discovered"), this);
    auto* foundLayout = new QVBoxLayout(foundGroup);
    foundList_ = MakeList(foundGroup, kFoundList, {QStringLiteral("Type"), QStringLiteral("IP"), QStringLiteral("MAC")});
    foundLayout->addWidget(foundList_);
    layout->addWidget(foundGroup);

    auto* managedGroup = new QGroupBox(QStringLiteral("Managed List"), this);
    auto* managedLayout = new QVBoxLayout(managedGroup);
    managedList_ = MakeList(managedGroup, kManagedList,
                            {QStringLiteral("Type"), QStringLiteral("IP"), QStringLiteral("MAC"), QStringLiteral("Name")});
    managedLayout->addWidget(managedList_);
    auto* entry = new QGridLayout;
    entry->addWidget(new QLabel(QStringLiteral("IP"), managedGroup), 0, 0);
    addressField_ = new ui::IpAddressEdit(managedGroup);
    addressField_->setObjectName(ui::IdName(kAddressField));
    entry->addWidget(addressField_, 0, 1);
    entry->addWidget(new QLabel(QStringLiteral("Name (optional)"), managedGroup), 0, 2);
    nameField_ = new QLineEdit(managedGroup);
    nameField_->setObjectName(ui::IdName(kNameField));
    entry->addWidget(nameField_, 0, 3);
    entry->setColumnStretch(3, 1);
    addButton_ = MakeButton(managedGroup, kAddButton, "Add");
    QPushButton* deleteButton = MakeButton(managedGroup, kDeleteButton, "Delete");
    QPushButton* deleteAllButton = MakeButton(managedGroup, kDeleteAllButton, "Delete All");
    entry->addWidget(addButton_, 0, 4);
    entry->addWidget(deleteButton, 1, 4);
    entry->addWidget(deleteAllButton, 2, 4);
    managedLayout->addLayout(entry);
    layout->addWidget(managedGroup);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(
        new QLabel(QStringLiteral("Click a header to sort, double click a receiver to open a connection."), this));
    bottom->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* exitButton = buttons->addButton(QStringLiteral("Exit"), QDialogButtonBox::RejectRole);
    exitButton->setObjectName(ui::IdName(kExitButton));
    exitButton->setAutoDefault(false);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // Fits the still empty lists to their headers; SetReceiverList fits them again once the rows
    // are in.
    FitListsToContents();

    connect(addressField_, &ui::IpAddressEdit::fieldChanged, this, &CDeviceManagementDlg::OnIpFieldChanged);
    connect(addButton_, &QPushButton::clicked, this, &CDeviceManagementDlg::OnAdd);
    connect(deleteButton, &QPushButton::clicked, this, &CDeviceManagementDlg::OnDelete);
    connect(deleteAllButton, &QPushButton::clicked, this, &CDeviceManagementDlg::OnDeleteAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDeviceManagementDlg::reject);
    connect(foundList_, &QTreeWidget::itemDoubleClicked, this, &CDeviceManagementDlg::OnFoundDoubleClick);
    connect(managedList_, &QTreeWidget::itemDoubleClicked, this, &CDeviceManagementDlg::OnManagedDoubleClick);
    connect(foundList_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(foundList_, foundAscending, column); });
    connect(managedList_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(managedList_, managedAscending, column); });
}

CDeviceManagementDlg::~CDeviceManagementDlg()
{
    // The base's destructor hides the window, which takes the focus out of the address field: its
    // report must not reach this part of the object, which is gone by then.
    addressField_->disconnect(this);
}

// The pointers are kept and used by later double clicks, so both objects must still exist then. A
// null list is accepted: the found table stays empty and the managed list is loaded as usual.
void CDeviceManagementDlg::SetReceiverList(ReceiverList* list, ReceiverOwner* owner)
{
    receivers = list;
    owner_ = owner;
    // -1 means that no receiver has been chosen; a double click replaces it just before accepting.
    selectedIndex = -1;
    foundAscending.fill(false);
    managedAscending.fill(false);

    foundList_->clear();
    managedList_->clear();
    for (int i = 0; receivers && i < receivers->GetCount(); ++i) {
        const FoundReceiverText text = FoundText(*receivers->GetAt(i));
        // The tree given to the constructor takes the row in and owns it, so the result of new is
        // not kept.
        new ListRow(foundList_,
                    {QString::fromStdString(text.type), QString::fromStdString(text.ip), QString::fromStdString(text.mac)});
    }
    const std::optional<std::string> path = ManagedListPath();
    const ManagedListFile file = path ? LoadManagedList(*path) : ManagedListFile{};
    for (const ManagedDevice& row : file.rows) AddManagedRow(row);
    // Remembered for the first save, which must move the unreadable file away before it writes.
    listFileUnreadable_ = file.unreadable;
    if (file.unreadable)
        ui::ShowMessage(this,
                        "The managed list could not be read from " + *path +
                            ".\n\nThe file is kept: it is moved to " + *path + kUnreadableListSuffix +
                            " when the list is saved again.",
                        "WARNING", ui::Icon::Warning);

    // Highest address first.
    foundList_->sortItems(kIpColumn, Qt::DescendingOrder);
    FitListsToContents();
    // The sort above puts equal addresses next to each other, so comparing neighbours is enough.
    // Three devices on one address give two messages. Writing the test as i + 1 < count also
    // covers an empty list and a single row.
    for (int i = 0; i + 1 < foundList_->topLevelItemCount(); ++i) {
        const QString ip = foundList_->topLevelItem(i)->text(kIpColumn);
        if (ip == foundList_->topLevelItem(i + 1)->text(kIpColumn))
            ui::ShowMessage(this, "There is more than one Lumaq device with an IP address of " + ip.toStdString(),
                            "ERROR");
    }
}

void CDeviceManagementDlg::FitListsToContents()
{
    // The fitted width becomes the list's minimum and so can widen the window. Later changes call
    // FitColumns alone for that reason.
    foundList_->setMinimumWidth(ui::FitColumns(*foundList_, kFoundWidths));
    managedList_->setMinimumWidth(ui::FitColumns(*managedList_, kManagedWidths));
}

void CDeviceManagementDlg::AddManagedRow(const ManagedDevice& row)
{
    new ListRow(managedList_, {QString::fromStdString(row.type), QString::fromStdString(row.ip),
                               QString::fromStdString(row.mac), QString::fromStdString(row.name)});
}

// Rows come back in the order shown, so sorting by a header also decides the order in the file at
// the next save.
std::vector<ManagedDevice> CDeviceManagementDlg::ManagedRows() const
{
    std::vector<ManagedDevice> rows;
    for (int i = 0; i < managedList_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = managedList_->topLevelItem(i);
        rows.push_back({Text(item, kTypeColumn), Text(item, kIpColumn), Text(item, kMacColumn), Text(item, kNameColumn)});
    }
    return rows;
}

void CDeviceManagementDlg::SortByColumn(QTreeWidget* list, std::array<bool, 4>& ascending, int column)
{
    // The column count also bounds the index into the four flags: the lists have three and four
    // columns.
    if (column < 0 || column >= list->columnCount()) return;
    bool& up = ascending[static_cast<size_t>(column)];
    // The flag flips before the sort, and each column has its own. All start false, so the first
    // click on a column sorts upwards, also on the IP column of the found list, which opens in
    // descending order.
    up = !up;
    list->sortItems(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CDeviceManagementDlg::OnIpFieldChanged()
{
    std::array<uint8_t, 4> bytes{};
    addressField_->GetAddress(bytes);
    // Only a warning: the entry is left as typed.
    if (bytes[0] == 0) ui::ShowMessage(this, "IP Address can not start with 0", "Error", ui::Icon::Error);
}

void CDeviceManagementDlg::OnAdd()
{
    const std::optional<uint32_t> address = TypedReceiverAddress(this, *addressField_);
    if (!address) return;
    // Rows are compared by text, so the number is formatted again to bring what was typed into one
    // spelling.
    const std::string ip = net::FormatIPv4(*address);
    for (const ManagedDevice& row : ManagedRows()) {
        if (row.ip == ip) {
            ui::ShowMessage(this, "A device with that IP is already in the managed list.", "ERROR");
            addressField_->SetFocusToAddress();
            return;
        }
    }
    // Starts as an unknown device at this address; if the found list has a row with the same
    // address, its type and MAC replace the placeholders. The name is always the operator's.
    ManagedDevice row{kUnknown, ip, kUnknown, nameField_->text().toStdString()};
    for (int i = 0; i < foundList_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* found = foundList_->topLevelItem(i);
        if (Text(found, kIpColumn) == ip) {
            row.type = Text(found, kTypeColumn);
            row.mac = Text(found, kMacColumn);
            // If several found devices share the address, the first in the order shown gives the
            // identity.
            break;
        }
    }
    AddManagedRow(row);
    // The list scrolls; the window keeps its size.
    ui::FitColumns(*managedList_, kManagedWidths);
    SaveManagedList();
    addressField_->SetFocusToAddress();
}

void CDeviceManagementDlg::OnDelete()
{
    const QList<QTreeWidgetItem*> selected = managedList_->selectedItems();
    if (selected.isEmpty()) {
        ui::ShowMessage(this, "No item has been selected!", "Error");
        return;
    }
    // Destroying a QTreeWidgetItem also takes it out of its tree. This has to come before the
    // save, which reads the rows from the tree.
    delete selected.front();
    SaveManagedList();
}

void CDeviceManagementDlg::OnDeleteAll()
{
    if (!ui::AskYesNo(this, "Are you sure you want to delete your list of receivers?", "WARNING")) return;
    managedList_->clear();
    SaveManagedList();
}

void CDeviceManagementDlg::SaveManagedList()
{
    const std::optional<std::string> path = ManagedListPath();
    // Without a path the change lives only in this window and is gone when it closes.
    if (!path) return;
    // The file that could not be read is kept beside the new one, never written over.
    if (listFileUnreadable_) {
        // If the file cannot be moved, nothing is written and the flag stays set, so the next
        // change to the list tries again.
        if (!SetAsideManagedList(*path)) return;
        // Cleared once the old file is out of the way; otherwise the next save would set aside the
        // good list written below.
        listFileUnreadable_ = false;
    }
    ::SaveManagedList(*path, ManagedRows());
}

void CDeviceManagementDlg::OnFoundDoubleClick(QTreeWidgetItem* item)
{
    if (!item || !receivers) return;
    // Looked up by MAC and IP because the row's position says nothing about the receiver's index
    // once the list is sorted, and because two devices can show the same IP.
    ReceiverDevice* receiver = receivers->FindByMacAndIp(Text(item, kMacColumn), Text(item, kIpColumn));
    if (!receiver) return;
    // An unsupported model leaves the dialog open with the selection unchanged.
    if (!CheckSupportedModel(this, *receiver)) return;
    selectedIndex = receivers->IndexOf(receiver);
    accept();
}

void CDeviceManagementDlg::OnManagedDoubleClick(QTreeWidgetItem* item)
{
    // A further double click during a probe is dropped here, before it can touch selectedIndex or
    // start a second probe.
    if (probing_) return;
    // Reset first, so that each early return below leaves no receiver selected from an earlier
    // attempt.
    selectedIndex = -1;
    if (!item) return;
    const std::string ip = Text(item, kIpColumn);
    // The text may come from the saved file, so it is checked before it is used for a probe.
    if (!net::ParseIPv4(ip)) {
        ui::ShowMessage(this, "The IP address of this entry, \"" + ip + "\", is not a valid address.", "ERROR",
                        ui::Icon::Error);
        return;
    }
    if (!finder_) {
        ui::ShowMessage(this, "Could not connect to the requested receiver.", "ERROR");
        return;
    }
    // What the operator does meanwhile waits for the answer; the dialog keeps painting.
    std::unique_ptr<ReceiverDevice> probed;
    {
        // Restores the flag when the block ends, also on an exception, so the list reacts to
        // double clicks again before any of the messages below.
        const QScopedValueRollback probing(probing_, true);
        probed = ProbeBeside(*finder_, ip);
    }
    if (!probed) {
        ui::ShowMessage(this, "Could not connect to the requested receiver.", "ERROR");
        return;
    }

    const std::string type = Text(item, kTypeColumn);
    const std::string mac = Text(item, kMacColumn);
    const std::string probedType = ModelDisplayName(*probed);
    // A receiver without a MAC text counts as an empty one, which differs from any MAC known for
    // the row.
    const std::string probedMac = CurrentText(*probed, RECEIVER_MAC).value_or("");
    // An unknown field is no evidence of a different device. A row with type "Unknown" and the
    // same MAC as the receiver does not differ; the same row with another MAC does.
    const bool differs = (type != kUnknown && type != probedType) || (mac != kUnknown && mac != probedMac);
    bool replace = false;
    if (differs) {
        if (!ui::AskYesNo(this,
                          "The device encountered at the IP address is different than the one expected.\n\n"
                          "Do you want to connect to it anyway?",
                          "WARNING"))
            return;
        // Answering no keeps the old entry but still connects; only a no to the first question
        // gives up the connection.
        replace = ui::AskYesNo(this, "Do you want to replace the device entry in the managed list with this receiver's identity?",
                               "QUERY");
    } else {
        // With nothing in conflict, a row is filled in without asking only if both fields are
        // unknown. If just one is, the row stays as it is.
        replace = type == kUnknown && mac == kUnknown;
    }
    // The row keeps the operator's own name for it.
    if (replace) {
        item->setText(kTypeColumn, QString::fromStdString(probedType));
        item->setText(kMacColumn, QString::fromStdString(probedMac));
        ui::FitColumns(*managedList_, kManagedWidths);
        SaveManagedList();
    }
    // Without a list or an owner nobody can take the receiver: the dialog stays open and the
    // unique_ptr destroys it. An identity replaced above has already been saved.
    if (!receivers || !owner_) return;
    // Ownership moves to the owner, and the list gets what Adopt returns. The new entry is the
    // last one, hence count - 1 as its index.
    receivers->Append(owner_->Adopt(std::move(probed)));
    selectedIndex = receivers->GetCount() - 1;
    accept();
}

// Enter is not passed on to QDialog, so it cannot press a default button. It clicks the focused
// button, and in the address or name field it moves the focus to "Add", so that a second Enter
// adds the entry. Other keys, Escape among them, keep QDialog's handling.
void CDeviceManagementDlg::keyPressEvent(QKeyEvent* event)
{
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        if (button->isEnabled()) button->click();
    } else if (focus && (focus == nameField_ || addressField_->isAncestorOf(focus))) {
        addButton_->setFocus();
    }
}
