/*
 * Builds and runs the form for one receiver's LNB settings. SetDevice starts a run: it loads the
 * receiver's current values into form_ and from there into the controls. OK goes the other way,
 * reading the controls back into form_, passing it to CheckLnbForm and giving the resulting
 * settings to StageSettings. The flag changed ties the handlers together: clicks on the radios and
 * the check box set it, as does an LO that differs from the receiver's, and it decides whether OK
 * stages anything and whether Cancel asks first. The receiver pointer lasts for one run, so
 * OnLoLeft and OnOkButton test it before use.
 */
#include "console/LNBCfgDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "console/SettingsWidgets.h"
#include "core/ReceiverDevice.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"

CLNBCfgDialog::CLNBCfgDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("LNB Parameters"));
    auto* layout = new QVBoxLayout(this);

    auto* loRow = new QHBoxLayout;
    QLabel* loLabel = SettingsLabel(this, kLoLabel, "L.O. Frequency");
    loFrequency_ = new QLineEdit(this);
    loFrequency_->setObjectName(ui::IdName(kLoFrequency));
    loFrequency_->setMaximumWidth(loFrequency_->fontMetrics().horizontalAdvance(QStringLiteral("00000.000")) + 12);
    QLabel* loUnit = SettingsLabel(this, kLoUnit, "Mhz");
    loRow->addWidget(loLabel);
    loRow->addWidget(loFrequency_);
    loRow->addWidget(loUnit);
    loRow->addStretch();
    layout->addLayout(loRow);

    auto* voltages = new QGroupBox(QStringLiteral("LNB Voltages"), this);
    voltages->setObjectName(ui::IdName(kVoltageGroup));
    auto* voltageColumn = new QVBoxLayout(voltages);
    voltage11To15_ = SettingsRadio(voltages, kVoltage11To15, "11-15 Volt Polarity Switch");
    voltage13To18_ = SettingsRadio(voltages, kVoltage13To18, "13-18 Volt Polarity Switch");
    voltage21_ = SettingsRadio(voltages, kVoltage21, "21 Volt Fixed");
    auto* warning = new QLabel(QStringLiteral("WARNING: Choosing the wrong voltage option may damage your LNB.  Please "
                                              "check your LNB specifications."),
                               voltages);
    warning->setObjectName(ui::IdName(kVoltageWarning));
    warning->setWordWrap(true);
    for (QWidget* control : std::initializer_list<QWidget*>{voltage11To15_, voltage13To18_, voltage21_, warning})
        voltageColumn->addWidget(control);
    layout->addWidget(voltages);

    auto* tones = new QGroupBox(QStringLiteral("High / Low Band Tone"), this);
    tones->setObjectName(ui::IdName(kToneGroup));
    auto* toneRow = new QHBoxLayout(tones);
    tone22_ = SettingsRadio(tones, kTone22, "22 kHz");
    tone44_ = SettingsRadio(tones, kTone44, "44 kHz");
    toneRow->addWidget(tone22_);
    toneRow->addWidget(tone44_);
    toneRow->addStretch();
    layout->addWidget(tones);

    longLine_ = new QCheckBox(QStringLiteral("Long Line Compensation"), this);
    longLine_->setObjectName(ui::IdName(kLongLineCompensation));
    layout->addWidget(longLine_);

    const auto [ok, cancel] = SettingsButtons(*this, "OK", kOkButton, "Cancel", kCancelButton);
    // Wide enough for the warning on two lines.
    setMinimumWidth(warning->fontMetrics().horizontalAdvance(warning->text()) / 2 + 60);

    // The receiver is the run's: an ended dialog keeps no pointer to it.
    connect(this, &QDialog::finished, this, [this] { device = nullptr; });
    connect(ok, &QPushButton::clicked, this, &CLNBCfgDialog::OnOkButton);
    connect(cancel, &QPushButton::clicked, this, &CLNBCfgDialog::reject);
    // The signal is clicked, not toggled: OnInitDialog's setChecked calls emit no clicked, so
    // filling the form does not count as a change.
    for (QRadioButton* radio : {voltage11To15_, voltage13To18_, voltage21_})
        connect(radio, &QRadioButton::clicked, this,
                [this, radio] { CheckOnly(radio, {voltage11To15_, voltage13To18_, voltage21_}); });
    for (QRadioButton* radio : {tone22_, tone44_})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { CheckOnly(radio, {tone22_, tone44_}); });
    connect(longLine_, &QCheckBox::clicked, this, [this] { changed = true; });
    loFrequency_->installEventFilter(this);
}

int CLNBCfgDialog::DoModal(ReceiverDevice* receiver)
{
    SetDevice(receiver);
    ui::Exec(*this);
    // The answer comes from staged_, not from the dialog's own result: an OK without changes
    // closes through accept() and is still Rejected here.
    return staged_ ? QDialog::Accepted : QDialog::Rejected;
}

void CLNBCfgDialog::SetDevice(ReceiverDevice* receiver)
{
    device = receiver;
    // OnOkButton can turn this on but not off, so a value left from the last run would make a
    // cancelled run answer Accepted.
    staged_ = false;
    if (device) OnInitDialog();
}

void CLNBCfgDialog::OnInitDialog()
{
    changed = false;
    form_ = CurrentLnbForm(*device);
    // The third radio stands for LnbVoltage::Fixed21 on every model; only its caption differs, by
    // whether the receiver has HI_VOLTAGE_12_20V.
    voltage21_->setText(device->HasParam(HI_VOLTAGE_12_20V) ? QStringLiteral("12-20 Volt Polarity Switch")
                                                             : QStringLiteral("21 Volt Fixed"));
    voltage11To15_->setChecked(form_.voltage == LnbVoltage::Switch11To15);
    voltage13To18_->setChecked(form_.voltage == LnbVoltage::Switch13To18);
    voltage21_->setChecked(form_.voltage == LnbVoltage::Fixed21);
    tone44_->setChecked(form_.tone44kHz);
    tone22_->setChecked(!form_.tone44kHz);
    longLine_->setChecked(form_.longLineCompensation);
    loFrequency_->setText(QString::fromStdString(FormatTypedFloat(form_.loFrequency)));
    loFrequency_->setFocus();
}

void CLNBCfgDialog::CheckOnly(QRadioButton* chosen, std::initializer_list<QRadioButton*> group)
{
    // A click on the radio that is already chosen counts as a change too.
    changed = true;
    for (QRadioButton* radio : group) radio->setChecked(radio == chosen);
}

// form_ is written only after the LO text has parsed, so on false it keeps its earlier values in
// full.
bool CLNBCfgDialog::ReadControls()
{
    const std::optional<float> lo = ParseTypedFloat(loFrequency_->text().toStdString());
    if (!lo) {
        ui::ShowMessage(this, "Please enter a number.", "LNB Parameters", ui::Icon::Warning);
        // Moving the focus here must not start another LO check through eventFilter. The rollback
        // restores the previous value, so a guard already set by the caller stays set.
        QScopedValueRollback guard(inFocusOut_, true);
        loFrequency_->setFocus();
        loFrequency_->selectAll();
        return false;
    }
    form_.loFrequency = *lo;
    form_.voltage = voltage11To15_->isChecked()   ? LnbVoltage::Switch11To15
                    : voltage13To18_->isChecked() ? LnbVoltage::Switch13To18
                    : voltage21_->isChecked()     ? LnbVoltage::Fixed21
                                                  : LnbVoltage::None;
    form_.tone44kHz = tone44_->isChecked();
    form_.longLineCompensation = longLine_->isChecked();
    return true;
}

void CLNBCfgDialog::OnLoLeft()
{
    if (!device || !ReadControls()) return;
    // The flag is only raised: typing the old LO back after a change leaves the form marked as
    // changed.
    if (LoDiffers(*device, form_)) changed = true;
}

void CLNBCfgDialog::OnOkButton()
{
    if (!device) return;
    if (!ReadControls()) return;
    // The LO typed is a change also when the field was not left before OK.
    if (LoDiffers(*device, form_)) changed = true;
    const LnbCheck check = CheckLnbForm(form_);
    if (check.message) {
        ui::ShowMessage(this, check.message->text, check.message->caption, check.message->icon);
        // The dialog stays open with changed as it was, so an OK after the correction still
        // stages.
        return;
    }
    // An OK without changes stages nothing: the receiver keeps what it has.
    if (changed) staged_ = ::StageSettings(*device, check.settings) || staged_;
    // accept() ends the run and the finished handler clears device, so nothing that needs the
    // receiver may follow.
    accept();
}

// Escape and the close box arrive here too, through QDialog.
void CLNBCfgDialog::reject()
{
    if (changed && !ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING"))
        return;
    QDialog::reject();
}

bool CLNBCfgDialog::eventFilter(QObject* watched, QEvent* event)
{
    // OnLoLeft can show a message, which itself takes the focus from the field; inFocusOut_ stops
    // that second loss from checking again. The event still goes on to the base class.
    if (watched == loFrequency_ && !inFocusOut_ && LeftTheField(event)) {
        QScopedValueRollback guard(inFocusOut_, true);
        OnLoLeft();
    }
    return QDialog::eventFilter(watched, event);
}

void CLNBCfgDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Enter by clicking its default button; taking the key here keeps Enter
    // in the LO field from ending the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the LO field does what leaving it does; elsewhere (but on a button, which takes
        // it itself) it does nothing.
        if (focusWidget() == loFrequency_ && !inFocusOut_) {
            QScopedValueRollback guard(inFocusOut_, true);
            OnLoLeft();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
