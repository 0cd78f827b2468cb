#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "families/K40PlusStatusLayout.h"
#include "families/SignedFamilyBase.h"

// The base of the K40-plus family: its 426-byte status report, its RF settings message (no
// DVB-S2 choice) and its port list, which moves the IP remap channel to 39318. The model
// classes add their type code, model number and attribute words.
class K40PlusReceiverBase : public SignedFamilyBase {
public:
    static constexpr int kReportLength = K40PlusStatus::kReportLength;

    // The RF and LNB group, in dirty-check and commit order.
    static constexpr std::array<int, 11> kRfIds = {
        LBAND_FREQUENCY, SYMBOL_RATE, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH,
        POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY, CARRIER_OVER_LO};

    K40PlusReceiverBase();
    // The reply that discovery found the receiver by is the model class's to read.
    explicit K40PlusReceiverBase(std::span<const uint8_t> reply);
    ~K40PlusReceiverBase() override;

    bool RequestStatus(uint8_t* buffer, int timeoutMs) override;                              // 40
    std::string IdentityFieldText(int id, std::span<const uint8_t> report) override;          // 48
    std::string StatusFieldText(int id, const uint8_t* status, int row) override;             // 49
    bool WriteRfConfig() override;                                                            // 55

    // RfSettingsMessage as the writer sends it, before the nonce and the tag.
    std::array<uint8_t, kRfSettingsLength> RfSettingsBody();
};
