/*
 * Builds scripted receivers that carry the attribute words of a given model, and plays the
 * operator on the settings dialogs. The helpers find a control by its id through ui::IdName and
 * work it with focus, keys and clicks, so that the dialog's own handlers run. Typing needs an
 * active window, which FillSatellite and the LNB step arrange before they touch a field. A failed
 * ASSERT leaves only the helper it stands in, and the caller carries on with its next entry.
 */
#include "tests/console/SettingsDialogDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "console/LNBCfgDialog.h"
#include "console/RFConfigDlg.h"
#include "core/ReceiverModel.h"
#include "families/K500K40PlusModelTable.h"
#include "families/ReceiverK700N.h"
#include "k700/K700ModelTable.h"
#include "selfcontained/ReceiverK500V.h"
#include "selfcontained/ReceiverK500VCA.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestReceiver.h"

namespace testsupport {

std::unique_ptr<ScriptedReceiver> ModelReceiver(int model, std::shared_ptr<ReceiverLog> log, const std::string& ip)
{
    std::map<int, uint16_t> words;
    // Ids whose word is zero are left out, so the map holds just the parameters that the model has
    // attributes for.
    auto wordsOf = [&words](const ReceiverDevice& receiver) {
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
            if (receiver.Attributes(id)) words[id] = receiver.Attributes(id);
    };
    // Three models give their words through a receiver object that is built for the purpose and
    // dropped again. Any other model is read from a table: the signed models' one if
    // FindSignedModel knows it, otherwise the K700 one.
    if (model == R_K700N) {
        wordsOf(ReceiverK700N());
    } else if (model == R_K500V) {
        wordsOf(ReceiverK500V(std::span<const uint8_t>()));
    } else if (model == R_K500VCA) {
        wordsOf(ReceiverK500VCA(std::span<const uint8_t>()));
    } else {
        const auto& table = FindSignedModel(model) ? SignedModelAttributes(model) : k700::ModelAttributes(model);
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
            if (table[static_cast<size_t>(id)]) words[id] = table[static_cast<size_t>(id)];
    }
    // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns a receiver.
    EXPECT_FALSE(words.empty()) << "no attribute words for model " << model;
    auto receiver = std::make_unique<ScriptedReceiver>(std::move(words), std::move(log));
    receiver->SetStatusBindAddress(NextLoopbackAddress());
    receiver->SetTiming(ShortTiming());
    receiver->SetCurrentParam(DEVICE_TYPE, std::to_string(model));
    receiver->SetCurrentParam(RECEIVER_IP, ip);
    receiver->SetCurrentParam(RECEIVER_MAC, "02-51-73-00-00-01");
    return receiver;
}

void Activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    // A dialog over another counts as active with its owner (QWindow::isActive); wait for its own turn.
    ASSERT_TRUE(WaitFor([&window] { return QApplication::activeWindow() == window.window(); }))
        << window.windowTitle().toStdString() << " is not active";
}

// Selecting everything first makes the typed text replace the old one, and Tab then moves the
// focus away so that the dialog sees the field as left. An empty text presses no key, so the old
// content stays. A disabled edit fails the test here instead of silently ignoring the keys.
void EnterField(QWidget* root, int id, const std::string& text)
{
    auto* edit = root->findChild<QLineEdit*>(ui::IdName(id));
    ASSERT_NE(edit, nullptr) << "no edit " << id;
    ASSERT_TRUE(edit->isEnabled()) << "edit " << id << " is disabled";
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit->hasFocus()) << "edit " << id << " takes no focus (is its window active?)";
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Tab);
}

void PressEnterIn(QWidget* root, int id)
{
    auto* control = root->findChild<QWidget*>(ui::IdName(id));
    ASSERT_NE(control, nullptr) << "no control " << id;
    // The focus stays in the control when the key arrives, unlike in EnterField, so the dialog
    // meets Enter with the field not yet left.
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Return);
}

void SetChecked(QWidget* root, int id, bool checked)
{
    auto* box = root->findChild<QCheckBox*>(ui::IdName(id));
    ASSERT_NE(box, nullptr) << "no check box " << id;
    // A click toggles the box, so one that is already in the wanted state must not be clicked.
    if (box->isChecked() != checked) Click(root, id);
}

// The order matters: the automatic symbol rate and ISI boxes are set before the edits that go with
// them, because EnterField fails on an edit that is disabled at that moment.
void FillSatellite(CRFConfigDlg& dialog, const SatelliteEntries& entries)
{
    Activate(dialog);
    if (entries.rfFrequency) EnterField(&dialog, CRFConfigDlg::kRfFrequency, *entries.rfFrequency);
    if (entries.autoSymbolRate) SetChecked(&dialog, CRFConfigDlg::kAutoSymbolRate, *entries.autoSymbolRate);
    if (entries.symbolRate) EnterField(&dialog, CRFConfigDlg::kSymbolRate, *entries.symbolRate);
    if (entries.signalType) {
        // Any signal type other than DvbS and DvbS2 selects the kBoth radio.
        const int radio = *entries.signalType == SignalType::DvbS    ? CRFConfigDlg::kDvbS
                          : *entries.signalType == SignalType::DvbS2 ? CRFConfigDlg::kDvbS2
                                                                     : CRFConfigDlg::kBoth;
        Click(&dialog, radio);
    }
    if (entries.goldCode) EnterField(&dialog, CRFConfigDlg::kGoldCode, *entries.goldCode);
    if (entries.targetModcod) {
        auto* list = dialog.findChild<QComboBox*>(ui::IdName(CRFConfigDlg::kModcodList));
        ASSERT_NE(list, nullptr);
        // Set in code and not by keys: Qt then emits currentIndexChanged if the index differs, but
        // not activated.
        list->setCurrentIndex(*entries.targetModcod);
    }
    if (entries.lnbPower) SetChecked(&dialog, CRFConfigDlg::kLnbPower, *entries.lnbPower);
    if (entries.horizontal) Click(&dialog, *entries.horizontal ? CRFConfigDlg::kHorizontal : CRFConfigDlg::kVertical);
    if (entries.highBand) Click(&dialog, *entries.highBand ? CRFConfigDlg::kHighBand : CRFConfigDlg::kLowBand);
    if (entries.isiEnable) SetChecked(&dialog, CRFConfigDlg::kIsiEnable, *entries.isiEnable);
    if (entries.isi) EnterField(&dialog, CRFConfigDlg::kIsi, *entries.isi);
}

ScriptedDialogs::Step LnbParametersStep(LnbEntries entries)
{
    // The entries are copied into the step, which runs only when its dialog opens, after this
    // function has returned.
    return [entries](QDialog& dialog) {
        // With another dialog the step stops here, before any field is changed or OK is pressed.
        ASSERT_NE(dynamic_cast<CLNBCfgDialog*>(&dialog), nullptr) << "not the LNB dialog";
        Activate(dialog);
        if (entries.loFrequency) EnterField(&dialog, CLNBCfgDialog::kLoFrequency, *entries.loFrequency);
        if (entries.voltage) Click(&dialog, *entries.voltage);
        if (entries.tone44kHz) Click(&dialog, *entries.tone44kHz ? CLNBCfgDialog::kTone44 : CLNBCfgDialog::kTone22);
        if (entries.longLineCompensation)
            SetChecked(&dialog, CLNBCfgDialog::kLongLineCompensation, *entries.longLineCompensation);
        Click(&dialog, CLNBCfgDialog::kOkButton);
    };
}

}  // namespace testsupport
