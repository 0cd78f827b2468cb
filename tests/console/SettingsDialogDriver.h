#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/RFConfigCheck.h"
#include "tests/support/ScriptedReceiver.h"
#include "tests/support/ui/UiScripts.h"

class CRFConfigDlg;
class QDialog;
class QWidget;

namespace testsupport {

// A scripted receiver with the attribute words of a model of the K500, K40-plus, K700N or K700
// lines or of a K500V or K500VCA, its address and MAC as current values.
std::unique_ptr<ScriptedReceiver> ModelReceiver(int model, std::shared_ptr<ReceiverLog> log,
                                                const std::string& ip = "10.0.0.1");

// Drives the settings dialogs as an operator does: fields typed and left, boxes and radios
// clicked, buttons pressed. The dialog must be shown (a ScriptedDialogs step's dialog is).

// Makes the window the active one, so that the focus moves (and fields are left) as on screen.
void Activate(QWidget& window);
// Types text into the edit with the id and leaves it with Tab.
void EnterField(QWidget* root, int id, const std::string& text);
// Presses Enter in the control with the id (which gets the focus first).
void PressEnterIn(QWidget* root, int id);
// Clicks the check box with the id when it is not in that state.
void SetChecked(QWidget* root, int id, bool checked);

// What an operator changes in the "Satellite" dialog; what is left empty stays as it is.
struct SatelliteEntries {
    std::optional<std::string> rfFrequency{};  // MHz, typed
    std::optional<std::string> symbolRate{};   // Msps, typed
    std::optional<bool> autoSymbolRate{};
    std::optional<std::string> goldCode{};
    std::optional<int> targetModcod{};  // list index
    std::optional<bool> lnbPower{};
    std::optional<bool> horizontal{};  // "Horizontal / Left", false for "Vertical / Right"
    std::optional<bool> highBand{};    // "High (On)", false for "Low (Off)"
    std::optional<SignalType> signalType{};
    std::optional<bool> isiEnable{};
    std::optional<std::string> isi{};
};

// Fills the satellite dialog with the entries, in the dialog's order.
void FillSatellite(CRFConfigDlg& dialog, const SatelliteEntries& entries);

// What an operator changes in the "LNB Parameters" dialog.
struct LnbEntries {
    std::optional<std::string> loFrequency{};  // MHz, typed
    std::optional<int> voltage{};              // the id of the voltage radio to click
    std::optional<bool> tone44kHz{};
    std::optional<bool> longLineCompensation{};
};

// The step of a ScriptedDialogs script that fills the LNB dialog and presses OK.
ScriptedDialogs::Step LnbParametersStep(LnbEntries entries);

}  // namespace testsupport
