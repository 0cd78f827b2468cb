#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "families/ReceiverBase.h"

// What the K500 and the K40-plus family bases share beyond ReceiverBase: the network settings
// step, the reboot command and the reset to defaults (sent as every family base sends them,
// SignedCommandReceiver) and the 30-byte RF settings message. The family bases add their report
// layout and their LNB byte.
class SignedFamilyBase : public ReceiverBase {
public:
    static constexpr int kRfSettingsLength = 30;

    ~SignedFamilyBase() override;

    void ResetToDefaults(bool withNetwork) override;  // 20
    bool Reboot() override;                           // 21
    bool WriteNetworkConfig() override;               // 54

protected:
    SignedFamilyBase();

    // RfSettingsMessage before the nonce and the tag: the shared head (PutRfSettingsHead) with
    // the family's bit 7 and byte 5, then the trailer.
    std::array<uint8_t, kRfSettingsLength> RfSettingsMessage(bool bit7, uint8_t byte5);
};
