/*
 * Holds the logic of the satellite and LNB dialogs apart from their widgets. SatelliteLayoutOf
 * finds what a model supports, and that layout steers which values CurrentSatelliteForm reads and
 * which ones SatelliteSettings stages. Between the two, the frequency functions keep RF, LO and
 * L-band consistent, and CheckSatelliteForm decides whether an apply may go on. The LNB form
 * follows the same path, except that CheckLnbForm both checks and builds the settings. Values are
 * read under the device's lock, and nothing here sends anything to the receiver.
 */
#include "console/RFConfigCheck.h"

#include <algorithm>
#include <cmath>

#include "core/ReceiverDevice.h"
#include "core/ReceiverText.h"
#include "core/TextFormat.h"

namespace {

constexpr int kModcodCount = 29;  // "CCM" and the values 1 to 28

float CurrentFloat(ReceiverDevice& device, int id)
{
    // The lock lasts until the value has been converted, so the parameter is not read unlocked.
    // The false asks for the current value; CheckSatelliteForm passes true for the pending one.
    auto lock = device.LockValues();
    return device.GetParam(id, false)->AsFloat();
}

int32_t CurrentLong(ReceiverDevice& device, int id)
{
    auto lock = device.LockValues();
    return device.GetParam(id, false)->AsLong();
}

bool CurrentFlag(ReceiverDevice& device, int id) { return CurrentShort(device, id) != 0; }

bool NearlyEqual(float a, float b)
{
    // The tolerance grows with the larger number but never drops below 1e-5. At 1200 it is 0.012,
    // so 1200.01 counts as equal to 1200 and 1200.1 does not.
    return std::fabs(a - b) <= 1e-5f * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

const char* Flag(bool on) { return on ? "1" : "0"; }

std::string Fixed(float value) { return FormatText("%f", static_cast<double>(value)); }

ui::Message Error(std::string text, std::string caption)
{
    return ui::Message{std::move(text), std::move(caption), ui::Buttons::Ok, ui::Icon::Error};
}

SatelliteCheck Failed(SatelliteCheckError error, ui::Message message)
{
    return SatelliteCheck{error, std::move(message)};
}

}  // namespace

SatelliteLayout SatelliteLayoutOf(ReceiverDevice& device)
{
    SatelliteLayout layout;
    // A rate that exists but is read-only counts as not offered, so it is never staged.
    layout.symbolRate = device.HasParam(SYMBOL_RATE) && device.IsParamWritable(SYMBOL_RATE);
    layout.autoSymbolRate = device.HasParam(AUTO_SYMBOL_RATE);
    layout.goldCode = device.HasParam(GOLD_CODE);
    layout.loFrequency = device.HasParam(LO_FREQUENCY);
    const int model = CurrentShort(device, DEVICE_TYPE);
    layout.lnbSwitches = model == 4 || model == 6;
    layout.targetModcod = device.HasParam(TARGET_MODCOD);
    layout.isi = device.HasParam(ISI_ENABLE);
    layout.signalType = device.HasParam(DVB_SIGNAL_TYPE_CONTROL);
    layout.bothSignalTypes = device.HasParam(AUTO_DVBS_TYPE);
    return layout;
}

SatelliteForm CurrentSatelliteForm(ReceiverDevice& device, const SatelliteLayout& layout)
{
    SatelliteForm form;
    // The receiver's number is a thousand times the form's: 27500 becomes 27.5 Msps.
    // SymbolRateDiffers and SatelliteSettings multiply it back.
    form.symbolRate = CurrentFloat(device, SYMBOL_RATE) / 1000.0f;
    if (layout.symbolRate && layout.autoSymbolRate) form.autoSymbolRate = CurrentFlag(device, AUTO_SYMBOL_RATE);
    if (layout.goldCode) form.goldCode = CurrentLong(device, GOLD_CODE);
    if (layout.targetModcod) {
        const int current = CurrentShort(device, TARGET_MODCOD);
        // A value outside 0 to 28 has no entry in the name list, so the form keeps its default of
        // 1.
        if (current >= 0 && current < kModcodCount) form.targetModcod = current;
    }
    if (layout.isi) {
        form.isiEnable = CurrentFlag(device, ISI_ENABLE);
        // The cast turns a negative short into its unsigned 16-bit value; IsiDiffers casts the
        // same way, so an untouched form compares equal.
        form.isi = static_cast<uint16_t>(CurrentShort(device, INPUT_STREAM_IDENTIFIER));
    }
    if (layout.signalType) {
        const int current = CurrentShort(device, DVB_SIGNAL_TYPE_CONTROL);
        // Any other value leaves the type at None, and SatelliteSettings then stages no search
        // mode.
        if (current >= 0 && current <= 2) form.signalType = static_cast<SignalType>(current);
    }
    form.lbandFrequency = CurrentFloat(device, LBAND_FREQUENCY);
    if (layout.loFrequency) {
        form.carrierOverLo = CurrentFlag(device, CARRIER_OVER_LO);
        form.loFrequency = CurrentFloat(device, LO_FREQUENCY);
        // The RF frequency is derived, not read. With an LO of 10750 and an L-band of 1200 it is
        // 11950 above the LO and 9550 below it.
        LbandFrequencyEntered(form);
    } else {
        // An LO of 0 keeps the calculator's rule intact, since RF minus 0 is the L-band frequency.
        form.rfFrequency = form.lbandFrequency;
        form.loFrequency = 0;
    }
    form.lnbPower = CurrentFlag(device, LNB_POWER);
    // With the power off these values are not read, and the form keeps its defaults of horizontal
    // and high band.
    if (form.lnbPower) {
        form.horizontal = CurrentFlag(device, POLARITY);
        form.highBand = CurrentFlag(device, BAND);
        if (layout.lnbSwitches) {
            form.longLineCompensation = CurrentFlag(device, LONG_LINE_COMPENSATION_SWITCH);
            form.highVoltage = CurrentFlag(device, HI_VOLTAGE_SWITCH);
        }
    }
    return form;
}

void RfFrequencyEntered(SatelliteForm& form)
{
    // Adding 0.05 before cutting to tenths rounds to the nearest one: 11950.26 becomes 11950.31
    // and then 11950.3, while 11950.24 becomes 11950.29 and then 11950.2.
    const float rounded = static_cast<float>(std::trunc((static_cast<double>(form.rfFrequency) + 0.05) * 10.0) / 10.0);
    if (rounded != form.rfFrequency) form.rfFrequency = rounded;
    LoFrequencyEntered(form);
}

void LoFrequencyEntered(SatelliteForm& form)
{
    const float lband = form.rfFrequency - form.loFrequency;
    // The sign picks the side of the LO. RF 11950 with LO 10750 gives +1200, above; RF 3950 with
    // LO 5150 gives -1200, below, and the L-band is 1200 in both cases. A difference of 0 counts
    // as above.
    form.carrierOverLo = lband >= 0;
    form.lbandFrequency = std::fabs(lband);
}

void LbandFrequencyEntered(SatelliteForm& form)
{
    // An L-band value has no sign to tell the side, so the side already stored in the form is
    // used.
    form.rfFrequency =
        form.carrierOverLo ? form.loFrequency + form.lbandFrequency : form.loFrequency - form.lbandFrequency;
}

bool LbandDiffers(ReceiverDevice& device, const SatelliteForm& form)
{
    return !NearlyEqual(CurrentFloat(device, LBAND_FREQUENCY), form.lbandFrequency);
}

bool SymbolRateDiffers(ReceiverDevice& device, const SatelliteForm& form)
{
    return !NearlyEqual(CurrentFloat(device, SYMBOL_RATE), form.symbolRate * 1000.0f);
}

bool IsiDiffers(ReceiverDevice& device, const SatelliteForm& form)
{
    return static_cast<uint16_t>(CurrentShort(device, INPUT_STREAM_IDENTIFIER)) != form.isi;
}

std::vector<StagedSetting> SatelliteSettings(const SatelliteForm& form, const SatelliteLayout& layout)
{
    std::vector<StagedSetting> settings;
    if (layout.goldCode) settings.emplace_back(GOLD_CODE, std::to_string(form.goldCode));
    if (layout.symbolRate) {
        if (layout.autoSymbolRate) settings.emplace_back(AUTO_SYMBOL_RATE, Flag(form.autoSymbolRate));
        settings.emplace_back(SYMBOL_RATE, Fixed(form.symbolRate * 1000.0f));
    }
    settings.emplace_back(LBAND_FREQUENCY, Fixed(form.lbandFrequency));
    settings.emplace_back(CARRIER_OVER_LO, Flag(form.carrierOverLo));
    settings.emplace_back(LNB_POWER, Flag(form.lnbPower));
    settings.emplace_back(POLARITY, Flag(form.horizontal));
    settings.emplace_back(BAND, Flag(form.highBand));
    if (layout.lnbSwitches) {
        settings.emplace_back(LONG_LINE_COMPENSATION_SWITCH, Flag(form.longLineCompensation));
        settings.emplace_back(HI_VOLTAGE_SWITCH, Flag(form.highVoltage));
    }
    // A search mode that no radio shows is left as the receiver has it.
    if (layout.signalType && form.signalType != SignalType::None)
        settings.emplace_back(DVB_SIGNAL_TYPE_CONTROL, std::to_string(static_cast<int>(form.signalType)));
    if (layout.targetModcod) settings.emplace_back(TARGET_MODCOD, std::to_string(form.targetModcod));
    if (layout.isi) {
        settings.emplace_back(ISI_ENABLE, Flag(form.isiEnable));
        settings.emplace_back(INPUT_STREAM_IDENTIFIER, std::to_string(form.isi));
        // 255 has the low eight bits set, which covers the ISI range of 0 to 255 that
        // CheckSatelliteForm accepts.
        settings.emplace_back(INPUT_STREAM_IDENTIFIER_MASK, "255");
    }
    return settings;
}

SatelliteCheck CheckSatelliteForm(ReceiverDevice& device, const SatelliteForm& form, const SatelliteLayout& layout)
{
    // Both limits are allowed: 950 and 2150 pass.
    if (form.lbandFrequency < 950 || form.lbandFrequency > 2150)
        return Failed(SatelliteCheckError::LbandRange,
                      Error(FormatText("The L-Band Frequency (%.0f MHz) that you are trying to use is outside the "
                                       "operating range of the receiver \n Your Receive frequency should by Higher "
                                       "than the Local oscilator by a minumum of 950 and a Maximum of 2150 \n",
                                       static_cast<double>(form.lbandFrequency)),
                            "Parameter out of Range"));
    float lo = 0;
    {
        // The inner block releases the lock as soon as the LO is copied. The true asks for the
        // pending value, so an LO staged by the LNB dialog but not yet applied is the one checked.
        auto lock = device.LockValues();
        lo = device.GetParam(LO_FREQUENCY, true)->AsFloat();
    }
    if (lo < 0 || lo > 14000)
        return Failed(SatelliteCheckError::LoRange,
                      Error("Please edit the LO frequency of your LNB", "Parameter Out of Range"));
    // The number is checked only while the filter is on; an unused one does not hold up an apply.
    if (layout.isi && form.isiEnable && form.isi > 255)
        return Failed(SatelliteCheckError::IsiRange, Error("The ISI number should be between 0 and 255!", "Error"));
    return {};
}

ui::Message NotAppliedMessage()
{
    return Error("Unable to apply new RF settings to K40 \n Please make sure the device is accessible over the "
                 "network, and that you are using the correct password ",
                 "Error");
}

std::vector<std::string> TargetModcodNames(ReceiverDevice& device)
{
    std::vector<std::string> names{"CCM"};
    for (int value = 1; value < kModcodCount; ++value) names.push_back(device.FormatParamValue(TARGET_MODCOD, value));
    return names;
}

LnbForm CurrentLnbForm(ReceiverDevice& device)
{
    LnbForm form;
    form.loFrequency = CurrentFloat(device, LO_FREQUENCY);
    const bool switching = CurrentFlag(device, POLARITY_SWITCHING_VOLTAGE);
    // The two switches together encode the voltage: both off is 13 to 18, only the switching
    // voltage on is 11 to 15, and only the high voltage on is 21. CheckLnbForm writes the same
    // table back.
    if (CurrentFlag(device, HI_VOLTAGE_SWITCH))
        form.voltage = switching ? LnbVoltage::None : LnbVoltage::Fixed21;
    else
        form.voltage = switching ? LnbVoltage::Switch11To15 : LnbVoltage::Switch13To18;
    form.tone44kHz = CurrentFlag(device, BAND_SWITCHING_TONE_FREQUENCY);
    form.longLineCompensation = CurrentFlag(device, LONG_LINE_COMPENSATION_SWITCH);
    return form;
}

bool LoDiffers(ReceiverDevice& device, const LnbForm& form)
{
    return !NearlyEqual(CurrentFloat(device, LO_FREQUENCY), form.loFrequency);
}

LnbCheck CheckLnbForm(const LnbForm& form)
{
    LnbCheck check;
    // The test is written as a negation so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(form.loFrequency >= 1 && form.loFrequency < 14000)) {
        check.message = Error("The L.O. value entered is out of range (1-13999) or invalid!", "Error");
        // The settings are still empty here, so a caller has nothing to stage.
        return check;
    }
    // Without a chosen voltage, neither switch is staged and the receiver keeps its pair.
    if (form.voltage != LnbVoltage::None) {
        check.settings.emplace_back(POLARITY_SWITCHING_VOLTAGE, Flag(form.voltage == LnbVoltage::Switch11To15));
        check.settings.emplace_back(HI_VOLTAGE_SWITCH, Flag(form.voltage == LnbVoltage::Fixed21));
    }
    check.settings.emplace_back(LONG_LINE_COMPENSATION_SWITCH, Flag(form.longLineCompensation));
    check.settings.emplace_back(BAND_SWITCHING_TONE_FREQUENCY, Flag(form.tone44kHz));
    // The cast drops the fraction: 10750.9 is staged as 10750, and 13999.5 passes the check and
    // becomes 13999.
    check.settings.emplace_back(LO_FREQUENCY, std::to_string(static_cast<int>(form.loFrequency)));
    return check;
}
