#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/K500StatusLayout.h"
#include "families/SignedFamilyBase.h"

// The base of the K500 family: its 424-byte status report and its RF settings message, which
// carries the DVB-S2 choice. The model classes add their type code, model number and attribute
// words.
class K500ReceiverBase : public SignedFamilyBase {
public:
    static constexpr int kReportLength = K500Status::kReportLength;

    // The RF and LNB group, in dirty-check and commit order.
    static constexpr std::array<int, 12> kRfIds = {
        LBAND_FREQUENCY, SYMBOL_RATE, DVB_SIGNAL_TYPE_CONTROL, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH,
        LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY,
        CARRIER_OVER_LO};

    K500ReceiverBase();
    // The reply that discovery found the receiver by is the model class's to read.
    explicit K500ReceiverBase(std::span<const uint8_t> reply);
    ~K500ReceiverBase() override;

    bool RequestStatus(uint8_t* buffer, int timeoutMs) override;                              // 40
    std::string IdentityFieldText(int id, std::span<const uint8_t> report) override;          // 48
    std::string StatusFieldText(int id, const uint8_t* status, int row) override;             // 49
    bool WriteRfConfig() override;                                                            // 55

    // RfSettingsMessage as the writer sends it, before the nonce and the tag.
    std::array<uint8_t, kRfSettingsLength> RfSettingsBody();
};
