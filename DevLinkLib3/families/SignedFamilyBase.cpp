#include "families/SignedFamilyBase.h"

SignedFamilyBase::SignedFamilyBase() = default;
SignedFamilyBase::~SignedFamilyBase() = default;

// Neither family has a CAM menu.
bool SignedFamilyBase::ReadCamInfo() { return false; }
bool SignedFamilyBase::EnterCamMenu() { return false; }
bool SignedFamilyBase::CloseMmi() { return false; }
bool SignedFamilyBase::ReadMmiObject() { return false; }
bool SignedFamilyBase::AnswerMmiMenu(int) { return false; }
bool SignedFamilyBase::AnswerMmiList(int) { return false; }
bool SignedFamilyBase::CancelMmiMenu() { return false; }
bool SignedFamilyBase::AnswerMmiEnquiry(const std::string&) { return false; }

bool SignedFamilyBase::RequestFamilyStatus(uint8_t* buffer, int timeoutMs, int reportLength)
{
    constexpr int kMacOffset = 34;
    return RequestFamilyReport(buffer, timeoutMs, reportLength, kMacOffset);
}

std::array<uint8_t, SignedFamilyBase::kRfSettingsLength> SignedFamilyBase::RfSettingsMessage(bool bit7, uint8_t byte5)
{
    std::array<uint8_t, kRfSettingsLength> message{};
    PutRfSettingsHead(message, bit7, byte5);
    return message;
}

bool SignedFamilyBase::WriteNetworkConfig() { return WriteNetworkSettings(); }

bool SignedFamilyBase::Reboot() { return SendReboot(); }

void SignedFamilyBase::ResetToDefaults(bool withNetwork) { ResetSettingsToDefaults(withNetwork); }
