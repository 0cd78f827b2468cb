#include "console/DeviceManagementDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "console/ReceiverFinder.h"
#include "console/ReceiverText.h"
#include "console/SupportedModels.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverList.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Commands.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

constexpr int kTypeColumn = 0;
constexpr int kIpColumn = 1;
constexpr int kMacColumn = 2;
constexpr int kNameColumn = 3;
const std::string kUnknown = "Unknown";

QTreeWidget* MakeList(QWidget* parent, int id, const QStringList& columns, std::initializer_list<int> widths)
{
    auto* list = new QTreeWidget(parent);
    ui::SetControlId(list, id);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
    list->header()->setDefaultAlignment(Qt::AlignLeft);
    int column = 0;
    for (int width : widths) list->header()->resizeSection(column++, width);
    return list;
}

QPushButton* MakeButton(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    ui::SetControlId(button, id);
    button->setAutoDefault(false);
    return button;
}

std::string Text(const QTreeWidgetItem* item, int column) { return item->text(column).toStdString(); }

// The IP column sorts by address, first octet most significant; text that is no address
// counts as 255.255.255.255.
uint32_t SortAddress(const std::string& text) { return net::ParseIPv4(text).value_or(0xffffffffu); }

bool Greater(const std::vector<std::string>& a, const std::vector<std::string>& b, int column)
{
    const auto index = static_cast<size_t>(column);
    if (column == kIpColumn) return SortAddress(a[index]) > SortAddress(b[index]);
    return a[index] > b[index];
}

}  // namespace

CDeviceManagementDlg::CDeviceManagementDlg(QWidget* parent) : ui::Dialog(parent)
{
    setWindowTitle(QStringLiteral("Device List"));
    auto* layout = new QVBoxLayout(this);

    auto* foundGroup = new QGroupBox(QStringLiteral("Devices Discovered"), this);
    auto* foundLayout = new QVBoxLayout(foundGroup);
    foundList_ = MakeList(foundGroup, kFoundList, {QStringLiteral("Type"), QStringLiteral("IP"), QStringLiteral("MAC")},
                          {133, 193, 208});
    foundLayout->addWidget(foundList_);
    layout->addWidget(foundGroup);

    auto* managedGroup = new QGroupBox(QStringLiteral("Managed List"), this);
    auto* managedLayout = new QVBoxLayout(managedGroup);
    managedList_ = MakeList(managedGroup, kManagedList,
                            {QStringLiteral("Type"), QStringLiteral("IP"), QStringLiteral("MAC"), QStringLiteral("Name")},
                            {70, 94, 100, 270});
    managedLayout->addWidget(managedList_);
    auto* entry = new QGridLayout;
    entry->addWidget(new QLabel(QStringLiteral("IP"), managedGroup), 0, 0);
    addressField_ = new ui::IpAddressEdit(managedGroup);
    ui::SetControlId(addressField_, kAddressField);
    entry->addWidget(addressField_, 0, 1);
    entry->addWidget(new QLabel(QStringLiteral("Name (optional)"), managedGroup), 0, 2);
    nameField_ = new QLineEdit(managedGroup);
    ui::SetControlId(nameField_, kNameField);
    entry->addWidget(nameField_, 0, 3);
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
    QPushButton* exitButton = MakeButton(this, ui::IdCancel, "Exit");
    bottom->addWidget(exitButton);
    layout->addLayout(bottom);

    connect(addressField_, &ui::IpAddressEdit::fieldChanged, this, [this] { OnIpFieldChanged(); });
    connect(addButton_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(deleteAllButton, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(exitButton, &QPushButton::clicked, this, [this] { EndDialog(ui::IdCancel); });
    connect(foundList_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnFoundDoubleClick(item); });
    connect(managedList_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnManagedDoubleClick(item); });
    connect(foundList_->header(), &QHeaderView::sectionClicked, this, [this](int column) { OnFoundColumnClick(column); });
    connect(managedList_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnManagedColumnClick(column); });
}

void CDeviceManagementDlg::SetReceiverList(ReceiverList* list) { receivers = list; }

void CDeviceManagementDlg::OnInitDialog()
{
    selectedIndex = -1;
    sortColumn = kIpColumn;
    sortListCtrl = foundList_;
    sortAscending = &foundAscending;
    foundAscending.fill(false);
    managedAscending.fill(false);

    foundList_->clear();
    managedList_->clear();
    for (int i = 0; receivers && i < receivers->GetCount(); ++i) {
        ReceiverDevice& receiver = *receivers->GetAt(i);
        const std::string type = CurrentText(receiver, DEVICE_TYPE) ? ModelDisplayName(receiver) : "Unidentified Device";
        const std::string ip = CurrentText(receiver, RECEIVER_IP).value_or("IP Unknown");
        const std::string mac = CurrentText(receiver, RECEIVER_MAC).value_or("MAC Unknown");
        new QTreeWidgetItem(foundList_, {QString::fromStdString(type), QString::fromStdString(ip), QString::fromStdString(mac)});
    }
    if (const std::optional<std::string> path = ManagedListPath())
        for (const ManagedDevice& row : LoadManagedList(*path)) AddManagedRow(row);

    SortList();
    for (int i = 0; i + 1 < foundList_->topLevelItemCount(); ++i) {
        const QString ip = foundList_->topLevelItem(i)->text(kIpColumn);
        if (ip == foundList_->topLevelItem(i + 1)->text(kIpColumn))
            ui::ShowMessage(this, "There is more than one Lumaq device with an IP address of " + ip.toStdString(),
                            "ERROR");
    }
}

void CDeviceManagementDlg::AddManagedRow(const ManagedDevice& row)
{
    new QTreeWidgetItem(managedList_, {QString::fromStdString(row.type), QString::fromStdString(row.ip),
                                       QString::fromStdString(row.mac), QString::fromStdString(row.name)});
}

std::vector<ManagedDevice> CDeviceManagementDlg::ManagedRows() const
{
    std::vector<ManagedDevice> rows;
    for (int i = 0; i < managedList_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = managedList_->topLevelItem(i);
        rows.push_back({Text(item, kTypeColumn), Text(item, kIpColumn), Text(item, kMacColumn), Text(item, kNameColumn)});
    }
    return rows;
}

void CDeviceManagementDlg::UpdateData() { nameText = nameField_->text().toStdString(); }

void CDeviceManagementDlg::SortList()
{
    QTreeWidget* list = sortListCtrl;
    const int columns = list->columnCount();
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        std::vector<std::string> texts;
        for (int column = 0; column < columns; ++column) texts.push_back(Text(list->topLevelItem(i), column));
        rows.push_back(std::move(texts));
    }
    list->clear();

    const bool ascending = (*sortAscending)[static_cast<size_t>(sortColumn)];
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            const bool outOfOrder = ascending ? Greater(rows[i], rows[i + 1], sortColumn)
                                              : Greater(rows[i + 1], rows[i], sortColumn);
            if (outOfOrder) {
                std::swap(rows[i], rows[i + 1]);
                swapped = true;
            }
        }
    }

    for (const auto& texts : rows) {
        QStringList labels;
        for (const std::string& text : texts) labels << QString::fromStdString(text);
        new QTreeWidgetItem(list, labels);
    }
    UpdateData();
}

void CDeviceManagementDlg::SortByColumn(QTreeWidget* list, std::array<bool, 4>& ascending, int column)
{
    if (column < 0 || column >= list->columnCount()) return;
    sortColumn = column;
    ascending[static_cast<size_t>(column)] = !ascending[static_cast<size_t>(column)];
    sortListCtrl = list;
    sortAscending = &ascending;
    SortList();
}

void CDeviceManagementDlg::OnFoundColumnClick(int column) { SortByColumn(foundList_, foundAscending, column); }

void CDeviceManagementDlg::OnManagedColumnClick(int column) { SortByColumn(managedList_, managedAscending, column); }

void CDeviceManagementDlg::OnIpFieldChanged()
{
    std::array<uint8_t, 4> bytes{};
    addressField_->GetAddress(bytes);
    if (bytes[0] == 0) ui::ShowMessage(this, "IP Address can not start with 0", "Error", ui::Icon::Error);
}

void CDeviceManagementDlg::OnAdd()
{
    UpdateData();
    std::array<uint8_t, 4> bytes{};
    addressField_->GetAddress(bytes);
    if (bytes[0] == 0) {
        ui::ShowMessage(this, "First byte of IP address can't be 0", "ERROR");
        return;
    }
    const std::string ip = net::FormatIPv4(addressField_->Address());
    for (const ManagedDevice& row : ManagedRows()) {
        if (row.ip == ip) {
            ui::ShowMessage(this, "A device with that IP is already in the managed list.", "ERROR");
            addressField_->SetFocusToAddress();
            return;
        }
    }
    ManagedDevice row{kUnknown, ip, kUnknown, nameText};
    for (int i = 0; i < foundList_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* found = foundList_->topLevelItem(i);
        if (Text(found, kIpColumn) == ip) {
            row.type = Text(found, kTypeColumn);
            row.mac = Text(found, kMacColumn);
            break;
        }
    }
    AddManagedRow(row);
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
    if (const std::optional<std::string> path = ManagedListPath()) ::SaveManagedList(*path, ManagedRows());
}

void CDeviceManagementDlg::OnFoundDoubleClick(QTreeWidgetItem* item)
{
    if (!item || !receivers) return;
    ReceiverDevice* receiver = receivers->FindByMacAndIp(Text(item, kMacColumn), Text(item, kIpColumn));
    if (!receiver) return;
    if (IsConfigurableModel(CurrentShort(*receiver, DEVICE_TYPE))) {
        selectedIndex = receivers->IndexOf(receiver);
        EndDialog(ui::IdOk);
        return;
    }
    ui::ShowMessage(this, UnsupportedDeviceMessage(ModelDisplayName(*receiver)), "ERROR", ui::Icon::Error);
}

void CDeviceManagementDlg::OnManagedDoubleClick(QTreeWidgetItem* item)
{
    selectedIndex = -1;
    if (!item) return;
    const std::string ip = Text(item, kIpColumn);
    std::unique_ptr<ReceiverDevice> probed;
    if (finder_) {
        ui::WaitCursor wait;
        ui::RunWithoutFreezing([&] { probed = finder_->ProbeAddress(ip, kProbeTimeoutMs, kProbeTries, 0); });
    }
    if (!probed) {
        ui::ShowMessage(this, "Could not connect to the requested receiver.", "ERROR");
        return;
    }

    const std::string type = Text(item, kTypeColumn);
    const std::string mac = Text(item, kMacColumn);
    const std::string probedType = ModelDisplayName(*probed);
    const std::string probedMac = CurrentText(*probed, RECEIVER_MAC).value_or("");
    const bool differs = (type != kUnknown && type != probedType) || (mac != kUnknown && mac != probedMac);
    bool replace = false;
    if (differs) {
        if (!ui::AskYesNo(this,
                          "The device encountered at the IP address is different than the one expected.\n\n"
                          "Do you want to connect to it anyway?",
                          "WARNING"))
            return;
        replace = ui::AskYesNo(this, "Do you want to replace the device entry in the managed list with this receiver's identity?",
                               "QUERY");
    } else {
        replace = type == kUnknown && mac == kUnknown;
    }
    // The row keeps the operator's own name for it.
    if (replace) {
        item->setText(kTypeColumn, QString::fromStdString(probedType));
        item->setText(kMacColumn, QString::fromStdString(probedMac));
        SaveManagedList();
    }
    if (!receivers || !owner_) return;
    receivers->Append(owner_->Adopt(std::move(probed)));
    selectedIndex = receivers->GetCount() - 1;
    EndDialog(ui::IdOk);
}

void CDeviceManagementDlg::OnOK()
{
    QWidget* focus = focusWidget();
    if (focus && (focus == nameField_ || addressField_->isAncestorOf(focus))) addButton_->setFocus();
}
