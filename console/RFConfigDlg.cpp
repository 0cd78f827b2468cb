/*
 * Runs the satellite dialog on top of the form logic. SetDevice loads the receiver's values into
 * form_ and writes them to the controls; from then on, leaving a field reads all controls back,
 * recalculates the frequencies and rewrites the controls. Apply checks the form, stages the
 * settings and sends them, while leaving otherwise discards what was staged. Two flags steer the
 * exit: changed asks for confirmation, and staged_ marks settings waiting in the device. Two more,
 * filling_ and inFocusOut_, keep the dialog's own writes and focus moves from being taken for the
 * operator's.
 */
#include "console/RFConfigDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <tuple>

#include "console/SettingsWidgets.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverText.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"

namespace {

// The highest gold code accepted. The message in ReadControls spells out the same number, so the
// two must change together.
constexpr int32_t kMaxGoldCode = 262141;

QLineEdit* NumberEdit(QWidget* parent, int id, const char* widest)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(ui::IdName(id));
    // The sample text is only measured, never shown; the extra 16 pixels leave room for the frame
    // and margins.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString::fromUtf8(widest)) + 16);
    return edit;
}

QCheckBox* Check(QWidget* parent, int id, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(ui::IdName(id));
    return box;
}

QString Number(float value) { return QString::fromStdString(FormatTypedFloat(value)); }

void SetShown(std::initializer_list<QWidget*> controls, bool shown)
{
    for (QWidget* control : controls) control->setVisible(shown);
}

void SetEnabled(std::initializer_list<QWidget*> controls, bool enabled)
{
    for (QWidget* control : controls) control->setEnabled(enabled);
}

}  // namespace

CRFConfigDlg::CRFConfigDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Satellite"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    // The frequency calculator.
    auto* frequencies = new QGroupBox(QStringLiteral("Frequency Calc."), this);
    auto* frequencyGrid = new QGridLayout(frequencies);
    rf_ = NumberEdit(frequencies, kRfFrequency, "00000.00");
    lo_ = NumberEdit(frequencies, kLoFrequency, "00000.00");
    lband_ = NumberEdit(frequencies, kLbandFrequency, "00000.00");
    const std::pair<const char*, QLineEdit*> rows[] = {{"RF Freq.", rf_}, {"L.O. Freq.", lo_}, {"LBand Freq.", lband_}};
    for (int row = 0; row < 3; ++row) {
        frequencyGrid->addWidget(SettingsLabel(frequencies, 0, rows[row].first), row, 0);
        frequencyGrid->addWidget(rows[row].second, row, 1);
        frequencyGrid->addWidget(SettingsLabel(frequencies, 0, "MHz"), row, 2);
    }
    top->addWidget(frequencies);

    // The symbol rate: a box with "Automatic or ..." where the model offers it, else a label.
    tuning_ = new QVBoxLayout;
    QVBoxLayout* tuning = tuning_;
    top->addLayout(tuning);
    // The edit and its unit share one widget so that PlaceSymbolRate can move them between layouts
    // as a unit.
    symbolRateRow_ = new QWidget(this);
    auto* rateRow = new QHBoxLayout(symbolRateRow_);
    rateRow->setContentsMargins(0, 0, 0, 0);
    symbolRate_ = NumberEdit(symbolRateRow_, kSymbolRate, "000.0000");
    msps_ = SettingsLabel(symbolRateRow_, kMspsLabel, "Msps");
    rateRow->addWidget(symbolRate_);
    rateRow->addWidget(msps_);
    rateRow->addStretch();
    symbolRateLabel_ = SettingsLabel(this, kSymbolRateLabel, "Symbol Rate");
    // The plain label and the group box are alternatives: OnInitDialog shows at most one of them.
    tuning->addWidget(symbolRateLabel_);
    symbolRateGroup_ = new QGroupBox(QStringLiteral("Symbol Rate"), this);
    symbolRateGroup_->setObjectName(ui::IdName(kSymbolRateGroup));
    symbolRateGroupLayout_ = new QVBoxLayout(symbolRateGroup_);
    autoSymbolRate_ = Check(symbolRateGroup_, kAutoSymbolRate, "Automatic or ...");
    symbolRateGroupLayout_->addWidget(autoSymbolRate_);
    tuning->addWidget(symbolRateGroup_);
    tuning->addWidget(symbolRateRow_);

    auto* dvbS2Grid = new QGridLayout;
    goldCodeLabel_ = SettingsLabel(this, kGoldCodeLabel, "Gold Code");
    goldCode_ = NumberEdit(this, kGoldCode, "0000000");
    modcodLabel_ = SettingsLabel(this, kModcodLabel, "MODCOD");
    modcod_ = new QComboBox(this);
    modcod_->setObjectName(ui::IdName(kModcodList));
    modcod_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    dvbS2Grid->addWidget(goldCodeLabel_, 0, 0);
    dvbS2Grid->addWidget(goldCode_, 0, 1, Qt::AlignLeft);
    dvbS2Grid->addWidget(modcodLabel_, 1, 0);
    dvbS2Grid->addWidget(modcod_, 1, 1, Qt::AlignLeft);
    tuning->addLayout(dvbS2Grid);
    tuning->addStretch();

    // The LNB supply.
    auto* lnbRow = new QHBoxLayout;
    lnbPower_ = Check(this, kLnbPower, "LNB Power On?");
    lnbParameters_ = new QPushButton(QStringLiteral("LNB Parameters"), this);
    lnbParameters_->setObjectName(ui::IdName(kLnbParameters));
    lnbRow->addWidget(lnbPower_);
    lnbRow->addStretch();
    lnbRow->addWidget(lnbParameters_);
    layout->addLayout(lnbRow);

    auto* supply = new QHBoxLayout;
    auto* polarization = new QGroupBox(QStringLiteral("Polarization"), this);
    auto* polarizationColumn = new QVBoxLayout(polarization);
    horizontal_ = SettingsRadio(polarization, kHorizontal, "Horizontal / Left");
    vertical_ = SettingsRadio(polarization, kVertical, "Vertical / Right");
    polarizationColumn->addWidget(horizontal_);
    polarizationColumn->addWidget(vertical_);
    supply->addWidget(polarization);
    auto* band = new QGroupBox(QStringLiteral("Band (Tone)"), this);
    auto* bandColumn = new QVBoxLayout(band);
    highBand_ = SettingsRadio(band, kHighBand, "High (On)");
    lowBand_ = SettingsRadio(band, kLowBand, "Low (Off)");
    bandColumn->addWidget(highBand_);
    bandColumn->addWidget(lowBand_);
    supply->addWidget(band);
    auto* switches = new QVBoxLayout;
    longLine_ = Check(this, kLongLineCompensation, "Long Line Compensation");
    highVoltage_ = Check(this, kHighVoltage, "High Voltage");
    switches->addWidget(longLine_);
    switches->addWidget(highVoltage_);
    switches->addStretch();
    supply->addLayout(switches);
    layout->addLayout(supply);

    // The DVB-S2 search and its input stream filter.
    auto* search = new QHBoxLayout;
    searchMode_ = new QGroupBox(QStringLiteral("Search Mode"), this);
    searchMode_->setObjectName(ui::IdName(kSearchModeGroup));
    auto* searchRow = new QHBoxLayout(searchMode_);
    dvbS_ = SettingsRadio(searchMode_, kDvbS, "DVB-S");
    dvbS2_ = SettingsRadio(searchMode_, kDvbS2, "DVB-S2");
    both_ = SettingsRadio(searchMode_, kBoth, "Both");
    for (QRadioButton* radio : {dvbS_, dvbS2_, both_}) searchRow->addWidget(radio);
    search->addWidget(searchMode_);
    isiGroup_ = new QGroupBox(QStringLiteral("Input Stream ID Filter"), this);
    isiGroup_->setObjectName(ui::IdName(kIsiGroup));
    auto* isiRow = new QHBoxLayout(isiGroup_);
    isiEnable_ = Check(isiGroup_, kIsiEnable, "Enable");
    isiLabel_ = SettingsLabel(isiGroup_, kIsiLabel, "ISI (0-255)");
    isi_ = NumberEdit(isiGroup_, kIsi, "00000");
    isiRow->addWidget(isiEnable_);
    isiRow->addWidget(isiLabel_);
    isiRow->addWidget(isi_);
    search->addWidget(isiGroup_);
    search->addStretch();
    layout->addLayout(search);

    QPushButton* exit = nullptr;
    std::tie(apply_, exit) = SettingsButtons(*this, "Apply", kApplyButton, "Exit", kExitButton);
    // The dialog follows its layout's size hint, so it shrinks or grows when OnInitDialog hides or
    // shows controls for a model.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The receiver is the run's: an ended dialog keeps no pointer to it.
    connect(this, &QDialog::finished, this, [this] { device = nullptr; });
    connect(apply_, &QPushButton::clicked, this, &CRFConfigDlg::OnApply);
    connect(exit, &QPushButton::clicked, this, &CRFConfigDlg::reject);
    connect(lnbParameters_, &QPushButton::clicked, this, &CRFConfigDlg::OnLnbParameters);
    connect(lnbPower_, &QCheckBox::clicked, this, &CRFConfigDlg::OnLnbPowerClicked);
    // Keeps two radios exclusive by checking one and clearing the other. The pointers are captured
    // by value because the lambda's parameters are gone by the time a click arrives. form_ gets
    // the choice at the next ReadControls.
    const auto pair = [this](QRadioButton* clicked, QRadioButton* other) {
        connect(clicked, &QRadioButton::clicked, this, [this, clicked, other] {
            changed = true;
            clicked->setChecked(true);
            other->setChecked(false);
        });
    };
    pair(horizontal_, vertical_);
    pair(vertical_, horizontal_);
    pair(highBand_, lowBand_);
    pair(lowBand_, highBand_);
    for (QCheckBox* box : {longLine_, highVoltage_})
        connect(box, &QCheckBox::clicked, this, [this] {
            changed = true;
            form_.longLineCompensation = longLine_->isChecked();
            form_.highVoltage = highVoltage_->isChecked();
        });
    for (QRadioButton* radio : {dvbS_, dvbS2_, both_})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { OnSignalTypeClicked(radio); });
    connect(autoSymbolRate_, &QCheckBox::clicked, this, &CRFConfigDlg::OnAutoSymbolRateClicked);
    connect(isiEnable_, &QCheckBox::clicked, this, &CRFConfigDlg::OnIsiEnableClicked);
    // Unlike the clicked signals above, this one also fires when code changes the index, which is
    // why OnModcodChosen has to test filling_.
    connect(modcod_, &QComboBox::currentIndexChanged, this, &CRFConfigDlg::OnModcodChosen);
    // Their focus events pass through eventFilter, which turns leaving one of them into a call of
    // OnEditLeft.
    for (QLineEdit* edit : {rf_, lo_, lband_, symbolRate_, isi_}) edit->installEventFilter(this);
    // The LNB dialog is this dialog's last child: the two share control ids, and a search for one
    // (findChild) below this dialog finds this dialog's own control first.
    lnbDialog.setParent(this, lnbDialog.windowFlags());
}

void CRFConfigDlg::SetDevice(ReceiverDevice* receiver)
{
    device = receiver;
    // A new run starts with nothing of its own staged, whatever the last one left in the flag.
    staged_ = false;
    if (device) OnInitDialog();
}

void CRFConfigDlg::PlaceSymbolRate(bool inGroup)
{
    // The row may sit in either layout, so it is taken out of both; removing it from the one that
    // does not hold it has no effect.
    tuning_->removeWidget(symbolRateRow_);
    symbolRateGroupLayout_->removeWidget(symbolRateRow_);
    if (inGroup)
        symbolRateGroupLayout_->addWidget(symbolRateRow_);
    else
        tuning_->insertWidget(tuning_->indexOf(symbolRateGroup_) + 1, symbolRateRow_);
    // Qt hides a widget when its parent changes, so the row has to be shown again after the move.
    symbolRateRow_->show();
}

void CRFConfigDlg::OnInitDialog()
{
    ui::WaitCursor wait;
    // Clearing and filling the MODCOD list below changes its index, and without this flag
    // OnModcodChosen would take that for a choice by the operator.
    QScopedValueRollback fill(filling_, true);
    ReceiverDevice& receiver = *device;
    // The layout has to come first, since reading the form depends on it.
    layout_ = SatelliteLayoutOf(receiver);
    form_ = CurrentSatelliteForm(receiver, layout_);

    // The symbol rate.
    const bool rate = layout_.symbolRate;
    // Three cases follow: no writable rate hides everything, a rate with the automatic mode goes
    // into the group box, and a rate without it stands under the plain label.
    const bool automatic = rate && layout_.autoSymbolRate;
    PlaceSymbolRate(automatic);
    SetShown({msps_, symbolRate_}, rate);
    symbolRate_->setEnabled(rate && !form_.autoSymbolRate);
    symbolRateGroup_->setVisible(automatic);
    autoSymbolRate_->setVisible(automatic);
    autoSymbolRate_->setEnabled(automatic);
    symbolRateLabel_->setVisible(rate && !automatic);

    SetShown({goldCodeLabel_, goldCode_}, layout_.goldCode);
    SetEnabled({goldCodeLabel_, goldCode_}, layout_.goldCode);

    // Without an LO of its own the model's LO and L-band are typed freely (a calculator).
    SetEnabled({lo_, lband_}, !layout_.loFrequency);

    lnbParameters_->setEnabled(!layout_.lnbSwitches);
    SetShown({longLine_, highVoltage_}, layout_.lnbSwitches);

    SetShown({modcodLabel_, modcod_}, layout_.targetModcod);
    SetEnabled({modcodLabel_, modcod_}, layout_.targetModcod);
    modcod_->clear();
    if (layout_.targetModcod)
        for (const std::string& name : TargetModcodNames(receiver)) modcod_->addItem(QString::fromStdString(name));

    isiGroup_->setVisible(layout_.isi);
    SetEnabled({isiGroup_, isiEnable_}, layout_.isi);
    SetEnabled({isiLabel_, isi_}, layout_.isi && form_.isiEnable);

    searchMode_->setVisible(layout_.signalType);
    SetEnabled({dvbS_, dvbS2_}, layout_.signalType);
    both_->setEnabled(layout_.signalType && layout_.bothSignalTypes);
    // This comes after the general enabling above because it narrows it: for DVB-S the MODCOD,
    // gold code and ISI controls are switched off again. With no known type they stay as the
    // layout set them.
    if (layout_.signalType && form_.signalType != SignalType::None)
        EnableSignalTypeControls(form_.signalType != SignalType::DvbS);

    changed = false;
    EnableLnbSwitches(form_.lnbPower);
    WriteControls();
    rf_->setFocus();
}

void CRFConfigDlg::EnableSignalTypeControls(bool dvbS2)
{
    SetEnabled({modcodLabel_, modcod_, goldCodeLabel_, goldCode_, isiGroup_, isiEnable_}, dvbS2);
    // The ISI number needs both DVB-S2 and its own filter box, so turning DVB-S2 back on does not
    // enable it by itself.
    SetEnabled({isiLabel_, isi_}, dvbS2 && form_.isiEnable);
}

void CRFConfigDlg::EnableLnbSwitches(bool on)
{
    SetEnabled({horizontal_, vertical_, highBand_, lowBand_}, on);
    // On other models these two boxes are hidden, and their state is left alone.
    if (layout_.lnbSwitches) SetEnabled({longLine_, highVoltage_}, on);
}

void CRFConfigDlg::WriteControls()
{
    // The rollback restores the earlier value instead of plain false, so a call from OnInitDialog
    // leaves its flag set.
    QScopedValueRollback fill(filling_, true);
    rf_->setText(Number(form_.rfFrequency));
    lo_->setText(Number(form_.loFrequency));
    lband_->setText(Number(form_.lbandFrequency));
    symbolRate_->setText(Number(form_.symbolRate));
    autoSymbolRate_->setChecked(form_.autoSymbolRate);
    goldCode_->setText(QString::number(form_.goldCode));
    // On a model without target MODCODs the list is empty; the index is then left alone and form_
    // keeps its value.
    if (form_.targetModcod < modcod_->count()) modcod_->setCurrentIndex(form_.targetModcod);
    lnbPower_->setChecked(form_.lnbPower);
    horizontal_->setChecked(form_.horizontal);
    vertical_->setChecked(!form_.horizontal);
    highBand_->setChecked(form_.highBand);
    lowBand_->setChecked(!form_.highBand);
    longLine_->setChecked(form_.longLineCompensation);
    highVoltage_->setChecked(form_.highVoltage);
    dvbS_->setChecked(form_.signalType == SignalType::DvbS);
    dvbS2_->setChecked(form_.signalType == SignalType::DvbS2);
    both_->setChecked(form_.signalType == SignalType::Both);
    isiEnable_->setChecked(form_.isiEnable);
    isi_->setText(QString::number(form_.isi));
}

bool CRFConfigDlg::ReadControls()
{
    // Shows the reason, selects the faulty text and returns false, so that each check can report
    // and leave in one statement.
    const auto refuse = [this](QLineEdit* edit, const char* text) {
        ui::ShowMessage(this, text, "Satellite", ui::Icon::Warning);
        // The focus goes back to the field: that is no leaving of the field being left.
        QScopedValueRollback guard(inFocusOut_, true);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    // The values go into a copy that replaces form_ only at the end. A refused field thus leaves
    // form_ whole, with none of the other fields half taken.
    SatelliteForm read = form_;
    const std::pair<QLineEdit*, float*> numbers[] = {{rf_, &read.rfFrequency},
                                                     {lo_, &read.loFrequency},
                                                     {lband_, &read.lbandFrequency},
                                                     {symbolRate_, &read.symbolRate}};
    // All four are parsed whichever field was left, and the first bad one in this order gets the
    // message.
    for (const auto& [edit, value] : numbers) {
        const std::optional<float> typed = ParseTypedFloat(edit->text().toStdString());
        if (!typed) return refuse(edit, "Please enter a number.");
        *value = *typed;
    }
    const std::optional<int32_t> gold = ParseTypedInt(goldCode_->text().toStdString());
    if (!gold || *gold < 0 || *gold > kMaxGoldCode)
        return refuse(goldCode_, "Please enter an integer between 0 and 262141.");
    read.goldCode = *gold;
    // Only the form of the number is checked here; the limit of 255 waits for CheckSatelliteForm,
    // which applies it only while the filter is on.
    const std::optional<uint32_t> isi = ParseTypedUnsigned(isi_->text().toStdString());
    if (!isi) return refuse(isi_, "Please enter an unsigned integer.");
    read.isi = *isi;
    read.autoSymbolRate = autoSymbolRate_->isChecked();
    read.lnbPower = lnbPower_->isChecked();
    read.horizontal = horizontal_->isChecked();
    read.highBand = highBand_->isChecked();
    read.longLineCompensation = longLine_->isChecked();
    read.highVoltage = highVoltage_->isChecked();
    read.signalType = dvbS2_->isChecked() ? SignalType::DvbS2
                      : dvbS_->isChecked() ? SignalType::DvbS
                      : both_->isChecked() ? SignalType::Both
                                           : SignalType::None;
    // An empty list has index -1, and the earlier value then stays.
    if (modcod_->currentIndex() >= 0) read.targetModcod = modcod_->currentIndex();
    read.isiEnable = isiEnable_->isChecked();
    form_ = read;
    return true;
}

void CRFConfigDlg::MarkIfLbandChanged()
{
    // The flag is only ever raised here. Typing the old frequency again does not lower it, because
    // another control may have set it.
    if (LbandDiffers(*device, form_)) changed = true;
}

bool CRFConfigDlg::OnEditLeft(QLineEdit* edit)
{
    // A false result means that the entry was refused or no receiver is set, and keyPressEvent
    // then leaves the focus where it is.
    if (!device || !ReadControls()) return false;
    if (edit == rf_ || edit == lo_ || edit == lband_) {
        // The edited field decides which value is derived. With an LO of 10750, an RF entry of
        // 11950.26 is rounded to 11950.3 and gives an L-band of 1200.3; an L-band entry moves the
        // RF instead.
        if (edit == rf_) RfFrequencyEntered(form_);
        if (edit == lo_) LoFrequencyEntered(form_);
        if (edit == lband_) LbandFrequencyEntered(form_);
        WriteControls();
        // The comparison comes after the recalculation, because RF and LO entries count as changes
        // only through the L-band they lead to.
        MarkIfLbandChanged();
    } else if (edit == symbolRate_) {
        if (SymbolRateDiffers(*device, form_)) changed = true;
    } else if (edit == isi_) {
        if (IsiDiffers(*device, form_)) changed = true;
        WriteControls();
    }
    return true;
}

void CRFConfigDlg::OnLnbPowerClicked()
{
    changed = true;
    form_.lnbPower = lnbPower_->isChecked();
    EnableLnbSwitches(form_.lnbPower);
}

void CRFConfigDlg::OnSignalTypeClicked(QRadioButton* clicked)
{
    changed = true;
    // Sets all three radios by hand, so exactly the clicked one stays checked.
    for (QRadioButton* radio : {dvbS_, dvbS2_, both_}) radio->setChecked(radio == clicked);
    form_.signalType = clicked == dvbS_ ? SignalType::DvbS : clicked == dvbS2_ ? SignalType::DvbS2 : SignalType::Both;
    EnableSignalTypeControls(clicked != dvbS_);
}

void CRFConfigDlg::OnAutoSymbolRateClicked()
{
    changed = true;
    form_.autoSymbolRate = autoSymbolRate_->isChecked();
    symbolRate_->setEnabled(!form_.autoSymbolRate);
}

void CRFConfigDlg::OnIsiEnableClicked()
{
    changed = true;
    form_.isiEnable = isiEnable_->isChecked();
    SetEnabled({isiLabel_, isi_}, form_.isiEnable);
}

void CRFConfigDlg::OnModcodChosen()
{
    // Filling the list also ends up here, and so does a change after the run has ended, when there
    // is no receiver to compare with.
    if (filling_ || !device || !layout_.targetModcod) return;
    const int index = modcod_->currentIndex();
    if (index < 0) return;
    form_.targetModcod = index;
    // The comparison uses the displayed names, so picking the entry that is already current does
    // not count as a change.
    const std::string current = device->FormatParamValue(TARGET_MODCOD, CurrentShort(*device, TARGET_MODCOD));
    if (modcod_->currentText().toStdString() != current) changed = true;
}

void CRFConfigDlg::StageSettings()
{
    // The leading :: selects the free function; without it the name would resolve to this method.
    // staged_ is raised but never lowered here, so a call that stages nothing does not hide
    // earlier settings.
    if (::StageSettings(*device, SatelliteSettings(form_, layout_))) staged_ = true;
}

void CRFConfigDlg::OnApply()
{
    if (!device || !ReadControls()) return;
    // The lambda below captures this reference and not the member, which is set to null when the
    // dialog finishes.
    ReceiverDevice& receiver = *device;
    // The check comes before the staging, so a form that fails it adds nothing to the pending
    // settings.
    const SatelliteCheck check = CheckSatelliteForm(receiver, form_, layout_);
    if (check.error != SatelliteCheckError::None) {
        // The message can be dereferenced because CheckSatelliteForm supplies one with every
        // error; a new error case has to do the same.
        ui::ShowMessage(this, check.message->text, check.message->caption, check.message->icon);
        return;
    }
    StageSettings();
    // There are three outcomes: empty when the call gave no answer, false when the receiver did
    // not take the settings, and true on success. In the first two staged_ stays set, so leaving
    // the dialog discards the settings.
    const std::optional<bool> applied = ui::RunBeside(&receiver, [&receiver] { return receiver.ApplyConfig(0); });
    if (!applied) return;  // a refused edit has said why; nothing went out
    if (!*applied) {
        const ui::Message message = NotAppliedMessage();
        ui::ShowMessage(this, message.text, message.caption, message.icon);
        return;
    }
    staged_ = false;
    ui::ShowMessage(this, "New configuration successfully applied", "Success", ui::Icon::Information);
    // Both flags are cleared before accept, which ends the run and with it the hold on the
    // receiver.
    changed = false;
    accept();
}

void CRFConfigDlg::OnLnbParameters()
{
    // What was typed but not yet taken (a field the operator did not leave) is taken first, so
    // that writing the form back loses none of it.
    if (!device || !ReadControls()) return;
    WriteControls();
    // The form is staged without CheckSatelliteForm; the range checks wait until Apply.
    StageSettings();
    if (lnbDialog.DoModal(device) != QDialog::Rejected) changed = true;
    {
        // Reads the pending LO, since the LNB dialog only stages a new one. The block frees the
        // lock before the controls are rewritten.
        auto lock = device->LockValues();
        form_.loFrequency = device->GetParam(LO_FREQUENCY, true)->AsFloat();
    }
    // The RF frequency stays and the L-band follows: with RF 11950, an LO going from 10750 to
    // 10600 moves the L-band from 1200 to 1350.
    LoFrequencyEntered(form_);
    MarkIfLbandChanged();
    WriteControls();
}

// Exit, Escape and closing the window all come through here. Answering No returns before
// QDialog::reject, so the dialog stays open with its entries. The discarding has to come before
// that call too, because the finished signal sets device to null.
void CRFConfigDlg::reject()
{
    if (device) {
        if (changed) {
            if (!ui::AskYesNo(this, "You have made changes without committing them.  Exit anyway?", "WARNING")) return;
            device->DiscardChanges();
        } else if (staged_) {
            // Settings staged for the LNB dialog or a failed apply, then left: none of them reaches
            // the receiver with a later apply of another dialog.
            device->DiscardChanges();
        }
    }
    staged_ = false;
    QDialog::reject();
}

bool CRFConfigDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Text written by the dialog itself and focus moves made while an entry is being handled are
    // not treated as leaving a field.
    if (!inFocusOut_ && !filling_ && LeftTheField(event)) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // OnEditLeft may show a message or move the focus, and either could bring another
            // focus event; the guard keeps that from starting a second round.
            QScopedValueRollback guard(inFocusOut_, true);
            OnEditLeft(edit);
        }
    }
    // The event is passed on in every case, because the edit needs its own focus handling as well.
    return QDialog::eventFilter(watched, event);
}

void CRFConfigDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        // Other keys keep their usual effect, such as Escape, which leads to reject.
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter in an edit does what leaving it does and moves on; elsewhere (but on a button, which
    // takes it itself) it does nothing.
    event->accept();
    QWidget* focus = focusWidget();
    if (inFocusOut_) return;
    // OnEditLeft has already run by the time the focus moves, so the guard keeps eventFilter from
    // handling the same entry a second time.
    QScopedValueRollback guard(inFocusOut_, true);
    if (focus == symbolRate_) {
        // The focus moves only after an accepted entry. The tab reason makes the RF field select
        // its text, as if it had been reached with the Tab key.
        if (OnEditLeft(symbolRate_)) rf_->setFocus(Qt::TabFocusReason);
    } else if (focus == rf_ || focus == lo_ || focus == lband_) {
        // The cast is sound because focus has just been found equal to one of the three edits.
        if (OnEditLeft(static_cast<QLineEdit*>(focus))) apply_->setFocus(Qt::TabFocusReason);
    }
}
