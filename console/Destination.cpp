/*
 * Edits an address and port held by the caller. The constructor builds the fields and fills them
 * from the caller's storage; accept() checks both entries and only then writes them back through
 * the references.
 */
#include "console/Destination.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <optional>

#include "core/TextFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

CDestination::CDestination(std::array<uint8_t, 4>& address, uint16_t& port, QWidget* parent)
    : QDialog(parent), address_(address), port_(port)
{
    setWindowTitle(QStringLiteral("Destination"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("IP"), this));
    addressEdit_ = new ui::IpAddressEdit(this);
    addressEdit_->setObjectName(ui::IdName(kAddress));
    row->addWidget(addressEdit_);
    row->addWidget(new QLabel(QStringLiteral(":"), this));
    portEdit_ = new QLineEdit(this);
    portEdit_->setObjectName(ui::IdName(kPort));
    portEdit_->setMaximumWidth(portEdit_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    row->addWidget(portEdit_);
    row->addWidget(new QLabel(QStringLiteral("Port"), this));
    layout->addLayout(row);
    layout->addWidget(ui::OkCancelButtons(*this, QStringLiteral("OK")));

    addressEdit_->SetAddress(static_cast<uint32_t>(address_[0]) << 24 | static_cast<uint32_t>(address_[1]) << 16 |
                             static_cast<uint32_t>(address_[2]) << 8 | address_[3]);
    portEdit_->setText(QString::number(port_));
    addressEdit_->SetFocusToAddress();
}

void CDestination::accept()
{
    if (addressEdit_->IsPartlyFilled()) {
        ui::ShowMessage(this, "Invalid IP Address!", "Invalid IP");
        addressEdit_->SetFocusToAddress();
        return;
    }
    // A port is never cut to 16 bits: a number the port cannot hold is refused.
    const std::optional<long> port = ParseDigits(portEdit_->text().toStdString());
    // Checked while still a long: after the cast to 16 bits, 65536 would have become port 0.
    if (!port || *port > 65535) {
        ui::ShowMessage(this, "Enter a port value in the range 0-65535!", "ERROR");
        portEdit_->setFocus();
        portEdit_->selectAll();
        return;
    }
    // Both checks are done before the first store, so a refused port cannot leave the caller with
    // a new address and the old port.
    addressEdit_->GetAddress(address_);
    port_ = static_cast<uint16_t>(*port);
    QDialog::accept();
}
