#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "families/ReceiverBase.h"

// What the K500 and the K40-plus family bases share beyond ReceiverBase: the network settings
// writer (with its connection check and reopen), the reboot command, the reset to defaults,
// the CAM menu operations (neither family has a CAM menu) and the mechanics of their status
// request and of a signed group write. The family bases add their report layout and their RF
// settings message.
class SignedFamilyBase : public ReceiverBase {
public:
    static constexpr int kNetworkSettingsLength = 46;
    static constexpr int kRfSettingsLength = 30;
    static constexpr int kRebootLength = 26;

    // The network group: the settings of NetworkSettingsMessage, in dirty-check and commit order.
    static constexpr std::array<int, 7> kNetworkIds = {RECEIVER_IP,         SUBNET_MASK,           DEFAULT_GATEWAY_IP,
                                                       UNICAST_STATUS_IP,   UNICAST_STATUS_PORT,   BROADCAST_STATUS_PORT,
                                                       IGMP_ENABLE};

    ~SignedFamilyBase() override;

    void ResetToDefaults(bool withNetwork) override;  // 20
    bool Reboot() override;                           // 21
    bool ReadCamInfo() override;                      // 32
    bool EnterCamMenu() override;                     // 33
    bool CloseMmi() override;                         // 34
    bool ReadMmiObject() override;                    // 35
    bool AnswerMmiMenu(int choice) override;          // 36
    bool AnswerMmiList(int choice) override;          // 37
    bool CancelMmiMenu() override;                    // 38
    bool AnswerMmiEnquiry(const std::string& text) override;  // 39
    bool WriteNetworkConfig() override;               // 54

    // The messages as the writers send them, before the nonce and the tag.
    // NetworkSettingsBody has nothing when an address setting is not four numbers 0-255, or the
    // receiver address is 0.0.0.0 or the broadcast address.
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> NetworkSettingsBody();
    static std::array<uint8_t, kRebootLength> RebootBody();

protected:
    SignedFamilyBase();

    // The StatusRequest exchange for a report of the family's length.
    bool RequestFamilyStatus(uint8_t* buffer, int timeoutMs, int reportLength);
    // RfSettingsMessage before the nonce and the tag: symbol rate, L-band frequency in tenths of
    // MHz, the LNB byte in the layout of status byte 64 (bit 7 the family's), byte 5, the LO
    // frequency (negative when the carrier lies below the LO).
    std::array<uint8_t, kRfSettingsLength> RfSettingsMessage(bool bit7, uint8_t byte5);
    // The 16-bit value of a setting as the writers send it (the staged value, else the current one).
    int16_t PendingShort(int id);

private:
    // How long the connection checks around a network change wait for a report.
    int ConnectionCheckWaitMs() const;
};
