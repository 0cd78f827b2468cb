/*
 * Routes the network, reboot and reset slots to the steps inherited from SignedCommandReceiver.
 */
#include "families/SignedFamilyBase.h"

SignedFamilyBase::SignedFamilyBase() = default;
SignedFamilyBase::~SignedFamilyBase() = default;

std::array<uint8_t, SignedFamilyBase::kRfSettingsLength> SignedFamilyBase::RfSettingsMessage(bool bit7, uint8_t byte5)
{
    // The head fills bytes 0-7; the other 22 stay zero for nonce and tag.
    std::array<uint8_t, kRfSettingsLength> message{};
    PutRfSettingsHead(message, bit7, byte5);
    return message;
}

bool SignedFamilyBase::WriteNetworkConfig() { return WriteNetworkSettings(); }

bool SignedFamilyBase::Reboot() { return SendReboot(); }

void SignedFamilyBase::ResetToDefaults(bool withNetwork) { ResetSettingsToDefaults(withNetwork); }
