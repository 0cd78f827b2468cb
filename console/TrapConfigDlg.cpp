/*
 * Edits trap settings that live in the dialog object itself. Stored texts and switches are copied
 * into the widgets when a run is prepared; applying copies the widgets back, checks the five
 * numbers and either names the first bad one or closes the form as accepted. One flag, set by the
 * operator's edits and cleared by a new run or a successful apply, decides whether leaving asks
 * for confirmation. SetDevice has to come before a run is shown, since the constructor builds the
 * widgets without filling them.
 */
#include "console/TrapConfigDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/TextFormat.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ui::IdName(id));
    // The width fits eight digits and a little margin. It limits what is visible, not what can be
    // typed; the range is checked on apply.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    return edit;
}

}  // namespace

std::optional<CTrapConfigDlg::OOPS> CTrapConfigDlg::CheckFields(const Fields& fields)
{
    // The order of this table decides which error is reported when several fields are bad. It
    // follows the OOPS codes, not the order of the fields on the form.
    const std::pair<const std::string*, OOPS> checks[] = {
        {&fields.interval, BadMonitoringInterval}, {&fields.port, BadPort},
        {&fields.vberThreshold, BadVberThreshold}, {&fields.tsThreshold, BadTsThreshold},
        {&fields.ethernetThreshold, BadEthernetThreshold},
    };
    for (const auto& [text, code] : checks) {
        const std::optional<long> value = ParseDigits(*text);
        // The first failure ends the check. With interval "30", port "70000" and an empty VBER
        // threshold the answer is BadPort, and the empty threshold is not reached until the port
        // has been corrected.
        if (!value || *value > 65535) return code;
    }
    return std::nullopt;
}

std::string CTrapConfigDlg::Message(OOPS code)
{
    switch (code) {
        case BadMonitoringInterval: return "Invalid Monitoring Interval";
        case BadPort: return "Invalid Port";
        case BadVberThreshold: return "Invalid VBER Threshold";
        case BadTsThreshold: return "Invalid TS Uncorrectables Threshold";
        case BadEthernetThreshold: return "Invalid Ethernet TX Error Threshold";
    }
    // Reached for a value outside the enumeration; the switch covers the five named codes.
    return {};
}

CTrapConfigDlg::CTrapConfigDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Traps"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Trap Destination"), this), 0, 0);
    auto* destinationRow = new QHBoxLayout;
    destination_ = new ui::IpAddressEdit(this);
    destination_->setObjectName(ui::IdName(kDestination));
    port_ = NumberEdit(this, kPort);
    destinationRow->addWidget(destination_);
    destinationRow->addWidget(new QLabel(QStringLiteral(":"), this));
    destinationRow->addWidget(port_);
    destinationRow->addStretch();
    grid->addLayout(destinationRow, 0, 1, 1, 2);

    // The order here must match switches_, because ShowFields and ReadFields pair boxes and stored
    // switches by index alone.
    const std::pair<int, const char*> boxes[] = {{kDataLock, "Data Lock"},
                                                 {kEthernetSwitch, "Ethernet TX Errors exceeding"},
                                                 {kTsSwitch, "TS Uncorrectables exceeding"},
                                                 {kVberSwitch, "Viterbi Bit Error Rate exceeding"}};
    for (size_t i = 0; i < switchBoxes_.size(); ++i) {
        switchBoxes_[i] = new QCheckBox(QString::fromUtf8(boxes[i].second), this);
        switchBoxes_[i]->setObjectName(ui::IdName(boxes[i].first));
        // Row 0 holds the destination, so box i goes to row i + 1. The Ethernet box, index 1,
        // lands in row 2, where its threshold edit is placed below; reordering the table would
        // separate boxes from their thresholds.
        grid->addWidget(switchBoxes_[i], static_cast<int>(i) + 1, 0);
        // The clicked signal comes from the operator and not from setChecked, so filling the form
        // in ShowFields does not count as an edit.
        connect(switchBoxes_[i], &QCheckBox::clicked, this, [this] { changed = true; });
    }
    ethernetThreshold_ = NumberEdit(this, kEthernetThreshold);
    tsThreshold_ = NumberEdit(this, kTsThreshold);
    vberThreshold_ = NumberEdit(this, kVberThreshold);
    grid->addWidget(ethernetThreshold_, 2, 1);
    grid->addWidget(tsThreshold_, 3, 1);
    grid->addWidget(vberThreshold_, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Monitoring Interval"), this), 5, 0);
    auto* intervalRow = new QHBoxLayout;
    interval_ = NumberEdit(this, kInterval);
    intervalRow->addWidget(interval_);
    intervalRow->addWidget(new QLabel(QStringLiteral("seconds"), this));
    intervalRow->addStretch();
    grid->addLayout(intervalRow, 5, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    // textEdited, unlike textChanged, is not emitted by setText, which again keeps ShowFields from
    // marking the form as changed.
    for (QLineEdit* edit : {port_, ethernetThreshold_, tsThreshold_, vberThreshold_, interval_})
        connect(edit, &QLineEdit::textEdited, this, [this] { changed = true; });

    QDialogButtonBox* buttons = ui::ApplyExitButtons(*this, kApplyButton);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTrapConfigDlg::OnApply);
}

void CTrapConfigDlg::SetDevice(ReceiverDevice* receiver)
{
    ui::WaitCursor wait;
    device = receiver;
    destination_->Clear();
    // Restores what the last ReadFields stored, which drops edits the operator abandoned by
    // leaving the form without applying.
    ShowFields();
    changed = false;
}

void CTrapConfigDlg::ShowFields()
{
    for (size_t i = 0; i < switchBoxes_.size(); ++i) switchBoxes_[i]->setChecked(switches_[i]);
    port_->setText(QString::fromStdString(texts_.port));
    ethernetThreshold_->setText(QString::fromStdString(texts_.ethernetThreshold));
    tsThreshold_->setText(QString::fromStdString(texts_.tsThreshold));
    vberThreshold_->setText(QString::fromStdString(texts_.vberThreshold));
    interval_->setText(QString::fromStdString(texts_.interval));
}

// The mirror of ShowFields: a field added to one must be added to the other, or it will not
// survive from one run to the next.
void CTrapConfigDlg::ReadFields()
{
    for (size_t i = 0; i < switchBoxes_.size(); ++i) switches_[i] = switchBoxes_[i]->isChecked();
    texts_.port = port_->text().toStdString();
    texts_.ethernetThreshold = ethernetThreshold_->text().toStdString();
    texts_.tsThreshold = tsThreshold_->text().toStdString();
    texts_.vberThreshold = vberThreshold_->text().toStdString();
    texts_.interval = interval_->text().toStdString();
}

void CTrapConfigDlg::OnApply()
{
    // Declared outside the block so that the wait cursor ends with the block, before a message box
    // waits for the operator.
    std::optional<OOPS> failed;
    {
        ui::WaitCursor wait;
        // The entries are stored before they are checked, so even rejected ones are what the next
        // run shows.
        ReadFields();
        failed = CheckFields(texts_);
    }
    // On a bad number the form stays open with the changed flag untouched, so leaving now still
    // asks if something was edited.
    if (failed) {
        ui::ShowMessage(this, Message(*failed), "Operation Failed", ui::Icon::Error);
        return;
    }
    changed = false;
    ui::ShowMessage(this, "New configuration successfully applied", "Success", ui::Icon::Information);
    accept();
}

void CTrapConfigDlg::reject()
{
    // Nothing was staged: leaving discards nothing.
    if (changed && !ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING"))
        return;
    // The flag may still be set here after a Yes; SetDevice clears it for the next run.
    QDialog::reject();
}

void CTrapConfigDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter is kept from QDialog, whose own handling would click the default button wherever the
    // focus is. Other keys, Escape among them, go on to the base class.
    if (!ui::IsEnterKey(*event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter presses the button that has the focus ("Apply" ends the form once its numbers are
    // good) and does nothing elsewhere.
    ui::PressFocusedButton(*this);
}
