#include "console/MultiDeviceSelectDialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

// A long line of a receiver found by its address, and the room beside a line's text.
const QString kLongTriedLine = QStringLiteral("K500CA-RSA-CS -> IP: 192.168.100.200:Port Unknown  MAC: 02-51-73-00-00-00");
constexpr int kLineRoom = 8;

// A receiver's line: as the device list shows it, with the port its status broadcasts come to.
QString Line(ReceiverDevice& receiver)
{
    const FoundReceiverText text = FoundText(receiver);
    return QString::fromStdString(text.type + " -> IP: " + text.ip + ":" +
                                  CurrentText(receiver, BROADCAST_STATUS_PORT).value_or("Port Unknown") +
                                  "  MAC: " + text.mac);
}

}  // namespace

CMultiDeviceSelectDialog::CMultiDeviceSelectDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Found Devices"));
    auto* layout = new QVBoxLayout(this);

    deviceList_ = new QListWidget(this);
    deviceList_->setObjectName(ui::IdName(kDeviceList));
    deviceList_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(deviceList_);

    auto* find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("Find Remote Device"), this));
    addressField_ = new ui::IpAddressEdit(this);
    addressField_->setObjectName(ui::IdName(kAddressField));
    find->addWidget(addressField_);
    tryButton_ = new QPushButton(QStringLiteral("TRY"), this);
    tryButton_->setObjectName(ui::IdName(kTryButton));
    find->addWidget(tryButton_);
    find->addStretch();
    layout->addLayout(find);

    QDialogButtonBox* buttons = ui::OkCancelButtons(*this, QStringLiteral("Select"));
    for (QAbstractButton* button : buttons->buttons()) {
        const bool select = buttons->buttonRole(button) == QDialogButtonBox::AcceptRole;
        button->setObjectName(ui::IdName(select ? kSelectButton : kCancelButton));
        if (select) selectButton_ = qobject_cast<QPushButton*>(button);
    }
    layout->addWidget(buttons);

    connect(tryButton_, &QPushButton::clicked, this, &CMultiDeviceSelectDialog::OnTry);
    connect(deviceList_, &QListWidget::itemDoubleClicked, this, &CMultiDeviceSelectDialog::accept);
}

void CMultiDeviceSelectDialog::SetReceiverList(ReceiverList* list, ReceiverOwner* owner)
{
    receivers = list;
    owner_ = owner;
    selectedIndex = -1;
    FillList();
    // The list opens wide enough for its lines, and at least for a line of a receiver that "TRY"
    // reaches (no status port); longer lines added later scroll.
    const int lines = std::max(deviceList_->sizeHintForColumn(0),
                               deviceList_->fontMetrics().horizontalAdvance(kLongTriedLine) + kLineRoom);
    deviceList_->setMinimumWidth(lines + 2 * deviceList_->frameWidth() +
                                 deviceList_->verticalScrollBar()->sizeHint().width());
}

void CMultiDeviceSelectDialog::FillList()
{
    deviceList_->clear();
    for (int i = 0; receivers && i < receivers->GetCount(); ++i) deviceList_->addItem(Line(*receivers->GetAt(i)));
    deviceList_->clearSelection();
}

void CMultiDeviceSelectDialog::accept()
{
    const QList<QListWidgetItem*> selected = deviceList_->selectedItems();
    const int line = selected.isEmpty() ? -1 : deviceList_->row(selected.front());
    if (line < 0 || !receivers || line >= receivers->GetCount()) {
        ui::ShowMessage(this, "Please Select a device from the List", "ERROR", ui::Icon::Error);
        return;
    }
    if (!CheckSupportedModel(this, *receivers->GetAt(line))) return;
    selectedIndex = line;
    QDialog::accept();
}

void CMultiDeviceSelectDialog::OnTry()
{
    if (probing_) return;
    const std::optional<uint32_t> address = TypedReceiverAddress(this, *addressField_);
    if (!address || !finder_) return;
    std::unique_ptr<ReceiverDevice> probed;
    {
        const QScopedValueRollback probing(probing_, true);
        probed = ProbeBeside(*finder_, net::FormatIPv4(*address));
    }
    // An address that does not answer shows nothing.
    if (!probed || !receivers || !owner_) return;
    receivers->Append(owner_->Adopt(std::move(probed)));
    FillList();
}
