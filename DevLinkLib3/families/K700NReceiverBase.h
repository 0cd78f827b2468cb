#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "families/K700NStatusLayout.h"
#include "families/ReceiverBaseV2.h"

// The base of the K700N family: its 130-byte status report (the MAC at 4), its 40-byte RF settings
// message with the DVB-S2 tuning fields, and the network step, reboot and reset to defaults that
// every family base sends alike (SignedCommandReceiver). The model class adds its type code, model
// number and attribute words.
class K700NReceiverBase : public ReceiverBaseV2 {
public:
    static constexpr int kReportLength = K700NStatus::kReportLength;
    static constexpr int kRfSettingsLength = 40;

    // The RF and LNB group, in dirty-check and commit order.
    static constexpr std::array<int, 18> kRfIds = {
        DVB_SIGNAL_TYPE_CONTROL, LBAND_FREQUENCY,         SYMBOL_RATE,
        AUTO_SYMBOL_RATE,        GOLD_CODE,               ISI_ENABLE,
        INPUT_STREAM_IDENTIFIER, INPUT_STREAM_IDENTIFIER_MASK, TARGET_MODCOD,
        LNB_POWER,               BAND,                    POLARITY,
        HI_VOLTAGE_SWITCH,       LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE,
        BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY,      CARRIER_OVER_LO};

    K700NReceiverBase();
    // The reply that discovery found the receiver by is the model class's to read.
    explicit K700NReceiverBase(std::span<const uint8_t> reply);
    ~K700NReceiverBase() override;

    void ResetToDefaults(bool withNetwork) override;                                          // 20
    bool Reboot() override;                                                                   // 21
    bool RequestStatus(uint8_t* buffer, int timeoutMs) override;                              // 40
    std::string IdentityFieldText(int id, std::span<const uint8_t> report) override;          // 48
    std::string StatusFieldText(int id, const uint8_t* status, int row) override;             // 49
    bool WriteNetworkConfig() override;                                                       // 54
    bool WriteRfConfig() override;                                                            // 55

    // RfSettingsMessage as the writer sends it, before the nonce and the tag.
    std::array<uint8_t, kRfSettingsLength> RfSettingsBody();
};
