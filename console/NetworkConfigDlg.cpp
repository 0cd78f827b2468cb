/*
 * Builds the network dialog, fills it from a receiver and carries out its Apply and Exit.
 * SetDevice starts a run: it fills the controls from the receiver's current values and resets the
 * change flag, after which the edit handlers set that flag when an entry departs from the
 * receiver. OnApply reads the controls into a form, has CheckNetworkForm judge it, stages the
 * resulting settings and writes them on a worker. The device pointer is valid for one run only, as
 * the end of the dialog clears it, so SetDevice must be called before each run.
 */
#include "console/NetworkConfigDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include "console/SettingsWidgets.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverDiscovery.h"
#include "core/ReceiverText.h"
#include "core/TextFormat.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

// The object name made from the control ID is what Address() later searches for.
ui::IpAddressEdit* AddressControl(QWidget* parent, int id)
{
    auto* control = new ui::IpAddressEdit(parent);
    control->setObjectName(ui::IdName(id));
    return control;
}

QLineEdit* PortEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ui::IdName(id));
    // Ten characters are enough for the largest 32-bit number, 4294967295. Whether the number is a
    // port is left to CheckNetworkForm.
    edit->setMaxLength(10);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    return edit;
}

// An incomplete address empties all four fields, so an unreadable receiver value does not show as
// 0.0.0.0.
void ShowAddress(const TypedAddress& address, ui::IpAddressEdit* control)
{
    if (address.Complete())
        control->SetAddress((uint32_t{address.bytes[0]} << 24) | (uint32_t{address.bytes[1]} << 16) |
                            (uint32_t{address.bytes[2]} << 8) | address.bytes[3]);
    else
        control->Clear();
}

TypedAddress Typed(const ui::IpAddressEdit* control)
{
    TypedAddress address;
    // GetAddress writes the bytes and returns how many fields are filled; Complete() depends on
    // that count.
    address.filled = control->GetAddress(address.bytes);
    return address;
}

// Four hex digits with leading zeros: port 4660 shows as 0x1234.
QString PortEntry(uint16_t port) { return QString::fromStdString(FormatText("0x%04X", static_cast<unsigned>(port))); }

}  // namespace

// Creates and connects the controls without a receiver. Which groups are shown is settled in
// OnInitDialog, once the model is known.
CNetworkConfigDlg::CNetworkConfigDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Network"));
    auto* layout = new QVBoxLayout(this);

    auto* receiver = new QGroupBox(QStringLiteral("Receiver"), this);
    auto* receiverGrid = new QGridLayout(receiver);
    dhcp_ = new QCheckBox(QStringLiteral("Obtain an IP Address Automatically"), receiver);
    dhcp_->setObjectName(ui::IdName(kDhcpCheck));
    receiverGrid->addWidget(dhcp_, 0, 0, 1, 2);
    receiverIp_ = AddressControl(receiver, kReceiverIp);
    subnetMask_ = AddressControl(receiver, kSubnetMask);
    gateway_ = AddressControl(receiver, kGateway);
    receiverGrid->addWidget(SettingsLabel(receiver, 0, "Receiver IP Address"), 1, 0);
    receiverGrid->addWidget(receiverIp_, 1, 1, Qt::AlignLeft);
    receiverGrid->addWidget(SettingsLabel(receiver, 0, "Subnet Mask"), 2, 0);
    receiverGrid->addWidget(subnetMask_, 2, 1, Qt::AlignLeft);
    receiverGrid->addWidget(SettingsLabel(receiver, 0, "Default Gateway"), 3, 0);
    receiverGrid->addWidget(gateway_, 3, 1, Qt::AlignLeft);
    receiverGrid->setColumnStretch(1, 1);
    layout->addWidget(receiver);

    statusGroup_ = new QGroupBox(QStringLiteral("Receiver Status"), this);
    statusGroup_->setObjectName(ui::IdName(kStatusGroup));
    auto* statusGrid = new QGridLayout(statusGroup_);
    statusPort_ = new QComboBox(statusGroup_);
    statusPort_->setObjectName(ui::IdName(kStatusPortList));
    statusIp_ = AddressControl(statusGroup_, kStatusIp);
    statusGrid->addWidget(SettingsLabel(statusGroup_, kStatusPortLabel, "Status Destination Port"), 0, 0);
    statusGrid->addWidget(statusPort_, 0, 1, Qt::AlignLeft);
    statusGrid->addWidget(SettingsLabel(statusGroup_, kStatusIpLabel, "Status Destination IP"), 1, 0);
    statusGrid->addWidget(statusIp_, 1, 1, Qt::AlignLeft);
    statusGrid->setColumnStretch(1, 1);
    layout->addWidget(statusGroup_);

    // Where the status destination sits, a model without one shows its command port.
    auto* commandRow = new QHBoxLayout;
    commandPortLabel_ = SettingsLabel(this, kCommandPortLabel, "Command Port");
    commandPort_ = PortEdit(this, kCommandPort);
    commandRow->addWidget(commandPortLabel_);
    commandRow->addWidget(commandPort_);
    commandRow->addStretch();
    layout->addLayout(commandRow);
    // Hidden and disabled until OnInitDialog finds a model without a status destination.
    commandPortLabel_->hide();
    commandPort_->hide();
    commandPortLabel_->setEnabled(false);
    commandPort_->setEnabled(false);

    igmp_ = new QCheckBox(QStringLiteral("Enable IGMP Filtering"), this);
    igmp_->setObjectName(ui::IdName(kIgmpCheck));
    layout->addWidget(igmp_);

    serverGroup_ = new QGroupBox(QStringLiteral("Server"), this);
    serverGroup_->setObjectName(ui::IdName(kServerGroup));
    auto* serverGrid = new QGridLayout(serverGroup_);
    serverIp_ = AddressControl(serverGroup_, kServerIp);
    serverPort_ = PortEdit(serverGroup_, kServerPort);
    serverGrid->addWidget(SettingsLabel(serverGroup_, kServerIpLabel, "Server IP"), 0, 0);
    serverGrid->addWidget(serverIp_, 0, 1, Qt::AlignLeft);
    serverGrid->addWidget(SettingsLabel(serverGroup_, kServerPortLabel, "Server Port"), 1, 0);
    serverGrid->addWidget(serverPort_, 1, 1, Qt::AlignLeft);
    serverGrid->setColumnStretch(1, 1);
    layout->addWidget(serverGroup_);
    serverGroup_->hide();

    QPushButton* exit = nullptr;
    std::tie(apply_, exit) = SettingsButtons(*this, "Apply", kApplyButton, "Exit", kExitButton);
    // The window follows the layout's size hint, so it shrinks or grows as OnInitDialog hides or
    // shows groups for the model.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The receiver is the run's: an ended dialog keeps no pointer to it.
    connect(this, &QDialog::finished, this, [this] { device = nullptr; });
    connect(apply_, &QPushButton::clicked, this, &CNetworkConfigDlg::OnApply);
    connect(exit, &QPushButton::clicked, this, &CNetworkConfigDlg::reject);
    // Pairs each control with its receiver parameter, so that one handler can compare any of the
    // five with the receiver's value. These are parameter IDs, not the control IDs that Address()
    // takes.
    const std::pair<ui::IpAddressEdit*, int> addresses[] = {{receiverIp_, RECEIVER_IP},
                                                             {subnetMask_, SUBNET_MASK},
                                                             {gateway_, DEFAULT_GATEWAY_IP},
                                                             {statusIp_, UNICAST_STATUS_IP},
                                                             {serverIp_, CS_SERVER_IP}};
    // The handler gets its own copy of the ID through id = id, because C++17 does not let a lambda
    // capture a structured binding by name.
    for (const auto& [control, id] : addresses)
        connect(control, &ui::IpAddressEdit::fieldChanged, this, [this, id = id] { OnAddressChanged(id); });
    // clicked is emitted for the operator's clicks but not for setChecked, so filling the dialog
    // does not mark it as changed.
    connect(igmp_, &QCheckBox::clicked, this, [this] { changed = true; });
    connect(dhcp_, &QCheckBox::clicked, this, &CNetworkConfigDlg::OnDhcpClicked);
    // Unlike clicked, currentIndexChanged and textChanged also fire when the code sets the
    // control; their handlers therefore test filling_.
    connect(statusPort_, &QComboBox::currentIndexChanged, this, &CNetworkConfigDlg::OnStatusPortChosen);
    connect(commandPort_, &QLineEdit::textChanged, this, [this] { OnPortEdited(commandPort_, COMMAND_PORT); });
    connect(serverPort_, &QLineEdit::textChanged, this, [this] { OnPortEdited(serverPort_, CS_SERVER_PORT); });
}

// A dialog destroyed while it shows hides on the way out, and the field that loses the focus then
// reports its change: by then this dialog is gone, so its address controls no longer reach it.
CNetworkConfigDlg::~CNetworkConfigDlg()
{
    for (ui::IpAddressEdit* control : {receiverIp_, subnetMask_, gateway_, statusIp_, serverIp_})
        if (control) control->disconnect(this);
}

// Takes a control ID such as kReceiverIp and gives null when no address control has that ID.
ui::IpAddressEdit* CNetworkConfigDlg::Address(int id) const { return findChild<ui::IpAddressEdit*>(ui::IdName(id)); }

void CNetworkConfigDlg::SetDevice(ReceiverDevice* receiver)
{
    // Null just detaches the dialog: the controls keep their contents, and the edit handlers and
    // OnApply do nothing.
    device = receiver;
    if (device) OnInitDialog();
}

void CNetworkConfigDlg::OnInitDialog()
{
    ui::WaitCursor wait;
    // Must be set before the first control is written, otherwise the change handlers would compare
    // half-filled controls with the receiver.
    filling_ = true;
    ReceiverDevice& receiver = *device;
    const NetworkForm form = CurrentNetworkForm(receiver);

    // Emptied on each fill, which also removes a port added for the receiver of an earlier run.
    statusPort_->clear();
    // The text is for the operator; the number in the item data is what ReadForm and
    // OnStatusPortChosen read back.
    for (uint16_t port : LegacyStatusPorts) statusPort_->addItem(PortEntry(port), port);
    ShowAddress(form.receiverIp, receiverIp_);
    ShowAddress(form.subnetMask, subnetMask_);
    ShowAddress(form.gateway, gateway_);
    igmp_->setChecked(form.igmp);

    // Decides between the status group and the command port: exactly one of the two is shown.
    const bool statusDestination = receiver.HasParam(UNICAST_STATUS_IP);
    statusGroup_->setVisible(statusDestination);
    statusGroup_->setEnabled(statusDestination);
    commandPortLabel_->setVisible(!statusDestination);
    commandPortLabel_->setEnabled(!statusDestination);
    commandPort_->setVisible(!statusDestination);
    commandPort_->setEnabled(!statusDestination);
    if (statusDestination) {
        ShowAddress(form.statusIp, statusIp_);
        // The list was filled in the order of LegacyStatusPorts, so an index into that table is
        // also the row in the list.
        int index = LegacyStatusPortIndex(form.statusPort);
        if (index < 0 && receiver.HasParam(UNICAST_STATUS_PORT)) {
            // A port of the receiver's own is kept as it is rather than replaced by the list's.
            statusPort_->addItem(PortEntry(form.statusPort), form.statusPort);
            index = statusPort_->count() - 1;
        }
        // The index is still negative only when the model has a status address but no status port
        // parameter. The second entry is then just shown, since CheckNetworkForm stages no port
        // for such a model.
        statusPort_->setCurrentIndex(index < 0 ? 1 : index);
    }
    // Written even when the edit is hidden: OnApply reads both port edits on every model, and an
    // empty one would be refused as no number.
    commandPort_->setText(QString::number(form.commandPort));

    const bool dhcp = receiver.HasParam(DHCP_ENABLE);
    dhcp_->setVisible(dhcp);
    dhcp_->setEnabled(dhcp);
    dhcp_->setChecked(dhcp && form.dhcp);
    // setChecked emits no clicked signal, so OnDhcpClicked does not run and the address controls
    // have to be switched here.
    EnableAddresses(!dhcp_->isChecked());

    const bool server = receiver.HasParam(CS_SERVER_IP);
    serverGroup_->setVisible(server);
    ShowAddress(form.serverIp, serverIp_);
    serverPort_->setText(QString::number(form.serverPort));

    // Cleared after the last control is written, so a freshly filled dialog can be left without a
    // question.
    changed = false;
    filling_ = false;
    receiverIp_->SetFocusToAddress();
}

void CNetworkConfigDlg::EnableAddresses(bool enabled)
{
    for (ui::IpAddressEdit* control : {receiverIp_, subnetMask_, gateway_}) control->setEnabled(enabled);
}

// Only ever sets the flag: typing the old address back leaves the dialog marked as changed.
void CNetworkConfigDlg::OnAddressChanged(int id)
{
    if (filling_ || !device) return;
    // The last branch stands for CS_SERVER_IP, the one ID left in the constructor's table. An
    // address control added there needs its own branch here.
    const ui::IpAddressEdit* control = id == RECEIVER_IP          ? receiverIp_
                                       : id == SUBNET_MASK        ? subnetMask_
                                       : id == DEFAULT_GATEWAY_IP ? gateway_
                                       : id == UNICAST_STATUS_IP  ? statusIp_
                                                                  : serverIp_;
    const TypedAddress typed = Typed(control);
    const auto& b = typed.bytes;
    // A blank field makes an address that no receiver value equals.
    const std::string text = typed.Complete() ? FormatText("%d.%d.%d.%d", b[0], b[1], b[2], b[3]) : std::string("?");
    if (!device->ParamEquals(id, text, false)) changed = true;
}

void CNetworkConfigDlg::OnDhcpClicked()
{
    // Set without comparing, so ticking and unticking the box still counts as a change.
    changed = true;
    EnableAddresses(!dhcp_->isChecked());
}

void CNetworkConfigDlg::OnStatusPortChosen()
{
    if (filling_ || !device) return;
    const auto port = static_cast<uint16_t>(statusPort_->currentData().toUInt());
    // Both sides are brought to 16 unsigned bits, so a high port that was read as a negative
    // number still compares equal.
    if (port != static_cast<uint16_t>(CurrentShort(*device, UNICAST_STATUS_PORT))) changed = true;
}

void CNetworkConfigDlg::OnPortEdited(QLineEdit* edit, int id)
{
    if (filling_ || !device) return;
    // A text that is not a port differs from every port the receiver has.
    const std::optional<uint32_t> port = ParseTypedUnsigned(edit->text().toStdString());
    // The typed number stays 32 bits wide, so 65616 is not mistaken for port 80, which its low 16
    // bits would give.
    if (!port || *port != static_cast<uint16_t>(CurrentShort(*device, id))) changed = true;
}

// On failure port is left untouched and the text is selected for retyping. The range is not judged
// here: 0 and 70000 are read successfully and left to CheckNetworkForm.
bool CNetworkConfigDlg::ReadPort(QLineEdit* edit, uint32_t& port)
{
    const std::optional<uint32_t> typed = ParseTypedUnsigned(edit->text().toStdString());
    if (typed) {
        port = *typed;
        return true;
    }
    ui::ShowMessage(this, "Please enter an unsigned integer.", "Network", ui::Icon::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Leaves commandPort and serverPort at 0, since reading them can fail with a message; OnApply
// fills them in through ReadPort.
NetworkForm CNetworkConfigDlg::ReadForm() const
{
    NetworkForm form;
    form.dhcp = dhcp_->isChecked();
    form.receiverIp = Typed(receiverIp_);
    form.subnetMask = Typed(subnetMask_);
    form.gateway = Typed(gateway_);
    form.statusIp = Typed(statusIp_);
    form.statusPort = static_cast<uint16_t>(statusPort_->currentData().toUInt());
    form.igmp = igmp_->isChecked();
    form.serverIp = Typed(serverIp_);
    return form;
}

// Runs strictly in order: read, check, stage, write. Each early return before the write leaves the
// dialog open with its entries, so the operator can correct them and apply again.
void CNetworkConfigDlg::OnApply()
{
    if (!device) return;
    ReceiverDevice& receiver = *device;
    NetworkForm form = ReadForm();
    // The second edit is read only when the first succeeded, so at most one message appears.
    if (!ReadPort(commandPort_, form.commandPort) || !ReadPort(serverPort_, form.serverPort)) return;
    // The check runs synchronously and calls back here for each caution, so the questions appear
    // before anything is staged.
    const NetworkCheck check = CheckNetworkForm(receiver, form, [this](const ui::Message& question) {
        return ui::AskYesNo(this, question.text, question.caption, question.icon);
    });
    if (check.error != NetworkCheckError::None) {
        // A declined caution carries no message: the operator has just answered No and needs no
        // further notice.
        if (check.message) ui::ShowMessage(this, check.message->text, check.message->caption, check.message->icon);
        return;
    }
    StageSettings(receiver, check.settings);
    // The result has two levels: no value means the write was not carried through, and a false
    // inside means that the receiver did not confirm it.
    const std::optional<bool> applied = ui::RunBeside(&receiver, [&receiver] { return receiver.ApplyConfig(0); });
    if (!applied) return;  // a refused edit has said why; nothing went out
    if (!*applied) {
        const ui::Message message = NotConfirmedMessage();
        ui::ShowMessage(this, message.text, message.caption, message.icon);
        // The message comes first because EndProgram closes the dialog that is its parent.
        EndProgram();
        return;
    }
    ui::ShowMessage(this, "Network Configuration applied", "Network Configuration", ui::Icon::Information);
    changed = false;
    // The flag was worked out before the settings were staged, when the receiver's current value
    // still showed DHCP as off.
    if (check.turnsDhcpOn) {
        ui::ShowMessage(this, "DHCP has been turned on.  You will need to restart this config app.", "Info",
                        ui::Icon::Error);
        EndProgram();
        return;
    }
    // Emits finished, whose handler clears device; the caller sees an accepted dialog.
    accept();
}

void CNetworkConfigDlg::EndProgram()
{
    // The receiver is closed and released by the end: the dialog keeps no pointer to it.
    device = nullptr;
    emit programEndRequested();
    // Calls done directly, not reject(), so the question about uncommitted changes is not asked
    // when the program is ending.
    done(QDialog::Rejected);
}

void CNetworkConfigDlg::reject()
{
    // Answering No returns without calling the base, which keeps the dialog open with its entries.
    // Without changes, or once the receiver is gone, it closes with no question.
    if (changed && device) {
        if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return;
        device->DiscardChanges();
    }
    QDialog::reject();
}

void CNetworkConfigDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter ends nothing: a focused button takes it itself (Apply applies, Exit exits).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QDialog's own handler would click the default button on Enter, so Enter pressed in a
        // port field could start an Apply.
        event->accept();
        return;
    }
    // Other keys keep QDialog's handling; Escape thus arrives at reject() and its question.
    QDialog::keyPressEvent(event);
}
