#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/TypedEntries.h"
#include "platform/ui/Messages.h"

class ReceiverDevice;

// The satellite and LNB dialogs' forms without their widgets: what the operator entered, the
// frequency calculator, the checks and the settings they stage.

// What the satellite dialog offers of a model.
struct SatelliteLayout {
    bool symbolRate = false;       // SYMBOL_RATE is writable
    bool autoSymbolRate = false;   // ... with the "Automatic or ..." box
    bool goldCode = false;
    bool loFrequency = false;      // without it the LO is only a calculator value
    bool lnbSwitches = false;      // models 4 and 6: the LNB switches in this dialog, no LNB dialog
    bool targetModcod = false;
    bool isi = false;              // the input stream filter
    bool signalType = false;       // the search mode
    bool bothSignalTypes = false;  // ... with "Both"
};

SatelliteLayout SatelliteLayoutOf(ReceiverDevice& device);

// The checked search mode radio: the DVB_SIGNAL_TYPE_CONTROL value it stands for.
enum class SignalType { None = -1, Both = 0, DvbS = 1, DvbS2 = 2 };

struct SatelliteForm {
    float rfFrequency = 0;     // MHz
    float loFrequency = 0;     // MHz
    float lbandFrequency = 0;  // MHz
    bool carrierOverLo = true;  // the carrier lies above the LO
    float symbolRate = 0;      // Msps
    bool autoSymbolRate = false;
    int32_t goldCode = 0;
    bool lnbPower = false;
    bool horizontal = true;  // "Horizontal / Left", else "Vertical / Right"
    bool highBand = true;    // "High (On)", else "Low (Off)"
    bool longLineCompensation = false;
    bool highVoltage = false;
    SignalType signalType = SignalType::None;
    int targetModcod = 1;  // the list index, which is the value
    bool isiEnable = false;
    uint32_t isi = 0;
};

// The form as the receiver's current values fill it.
SatelliteForm CurrentSatelliteForm(ReceiverDevice& device, const SatelliteLayout& layout);

// The frequency calculator.
// An RF frequency entered: rounded to 0.1 MHz, then the L-band frequency follows (as below).
void RfFrequencyEntered(SatelliteForm& form);
// An LO entered: the L-band frequency is RF - LO, its magnitude when the carrier lies below the LO.
void LoFrequencyEntered(SatelliteForm& form);
// An L-band frequency entered: the RF frequency is LO + L-band above the LO, LO - L-band below.
void LbandFrequencyEntered(SatelliteForm& form);

// Whether a value of the form differs from the receiver's current one (numbers beyond the noise
// of single precision).
bool LbandDiffers(ReceiverDevice& device, const SatelliteForm& form);
bool SymbolRateDiffers(ReceiverDevice& device, const SatelliteForm& form);
bool IsiDiffers(ReceiverDevice& device, const SatelliteForm& form);

// The settings an Apply stages, in order. The LO is not among them: the LNB dialog stages it.
std::vector<StagedSetting> SatelliteSettings(const SatelliteForm& form, const SatelliteLayout& layout);

// Why an Apply stops.
enum class SatelliteCheckError { None = 0, LbandRange = 1, LoRange = 2, NotApplied = 3, IsiRange = 4 };

struct SatelliteCheck {
    SatelliteCheckError error = SatelliteCheckError::None;
    std::optional<ui::Message> message;
};

// The checks of an Apply, before anything is staged: the L-band range, the LO the receiver
// would get (the pending one) and the ISI.
SatelliteCheck CheckSatelliteForm(ReceiverDevice& device, const SatelliteForm& form, const SatelliteLayout& layout);
// The message of an apply that the receiver did not take.
ui::Message NotAppliedMessage();

// The target MODCOD list: "CCM", then the names of the values 1 to 28 (the index is the value).
std::vector<std::string> TargetModcodNames(ReceiverDevice& device);

// The LNB dialog's voltage radio.
enum class LnbVoltage { None = -1, Switch11To15 = 0, Switch13To18 = 1, Fixed21 = 2 };

struct LnbForm {
    float loFrequency = 0;  // MHz
    LnbVoltage voltage = LnbVoltage::None;
    bool tone44kHz = false;  // else 22 kHz
    bool longLineCompensation = false;
};

// The form as the receiver's current values fill it. Both switches on, which no radio shows,
// leave the voltage unchosen.
LnbForm CurrentLnbForm(ReceiverDevice& device);

bool LoDiffers(ReceiverDevice& device, const LnbForm& form);

struct LnbCheck {
    std::optional<ui::Message> message;  // an LO out of range: nothing is staged
    std::vector<StagedSetting> settings;
};

// The LNB dialog's OK: the LO must lie in 1 to 13999 MHz; then the switches (the voltage pair
// only when a voltage is chosen) and the LO in whole MHz.
LnbCheck CheckLnbForm(const LnbForm& form);
