#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/ReceiverDevice.h"
#include "families/CommandChannel.h"
#include "families/ReceiverTables.h"
#include "families/SignedFamily.h"

// What ReceiverBase and ReceiverBaseV2 share: the 19 command ports of the ReceiverPortList, the
// configuration tables (the PID table's row count is the line's), the table slots, the connection
// check, the sender check of status datagrams, the password change and the CAM menu slots (none
// of these receivers has a CAM menu); and the mechanics of a
// signed group write that the writers of both lines and of their family bases use, with the
// network settings step, the reboot command and the reset to defaults, which the K500, K40-plus
// and K700N family bases all send alike.
//
// The two lines differ in their login message, their identity rule, their PID table message and
// their write and read steps; those are theirs.
class SignedCommandReceiver : public ReceiverDevice {
public:
    static constexpr int kNetworkSettingsLength = 46;
    static constexpr int kRebootLength = 26;

    // The network group: the settings of NetworkSettingsMessage, in dirty-check and commit order.
    static constexpr std::array<int, 7> kNetworkIds = {RECEIVER_IP,         SUBNET_MASK,           DEFAULT_GATEWAY_IP,
                                                       UNICAST_STATUS_IP,   UNICAST_STATUS_PORT,   BROADCAST_STATUS_PORT,
                                                       IGMP_ENABLE};

    ~SignedCommandReceiver() override;

    // --- slots of ReceiverDevice --------------------------------------------------------
    bool CheckConnection(int timeoutMs) override;                                      // 1
    bool SetTableValue(int id, int row, const std::string& value) override;            // 12
    const ParamValue* GetTableValue(int id, int row, bool pending) override;           // 14
    // key: the password-change key of the protocol settings (GetProtocolSettings()).
    bool ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key) override;  // 31
    // None of these receivers has a CAM menu: each of 32-39 answers false and sends nothing.
    bool ReadCamInfo() override;                                                       // 32
    bool EnterCamMenu() override;                                                      // 33
    bool CloseMmi() override;                                                          // 34
    bool ReadMmiObject() override;                                                     // 35
    bool AnswerMmiMenu(int choice) override;                                           // 36
    bool AnswerMmiList(int choice) override;                                           // 37
    bool CancelMmiMenu() override;                                                     // 38
    bool AnswerMmiEnquiry(const std::string& text) override;                           // 39
    bool RequestStatus(uint8_t* buffer, int timeoutMs) override = 0;                   // 40
    void CreateTableValues() override;                                                 // 44
    void DiscardTableChanges() override;                                               // 45
    void ResetTablesToDefaults() override;                                             // 46
    bool CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet) override;  // 47
    int GetCommandPortCount() override;                                                // 50
    uint16_t GetCommandPort(int channel, bool pending) override;                       // 51

    // --- slots of the family --------------------------------------------------------------
    virtual int GetTypeCode();                                                         // 52
    virtual int GetModel();                                                            // 53
    virtual bool WriteNetworkConfig() = 0;                                             // 54
    virtual bool WriteRfConfig() = 0;                                                  // 55

    // The remote port of the login check, 6519 by default.
    void SetLoginPort(uint16_t port) { loginPort_ = port; }

    // The messages as the writers send them, before the nonce and the tag.
    // NetworkSettingsBody has nothing when an address setting is not four numbers 0-255, or the
    // receiver address is 0.0.0.0 or the broadcast address.
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> NetworkSettingsBody();
    static std::array<uint8_t, kRebootLength> RebootBody();

protected:
    explicit SignedCommandReceiver(int pidRows);

    uint16_t LoginPort() const { return loginPort_; }

    // --- signed group writes ---------------------------------------------------------------
    // Whether any id of the group carries its dirty mark.
    bool AnyDirty(std::span<const int> ids) const;
    // The 16-bit value of a setting as the writers send it (the staged value, else the current one).
    int16_t PendingShort(int id);
    // Signs the message under FamilyAuthContext and sends it; true when it was echoed.
    bool SignAndSend(int channel, std::span<uint8_t> message);
    // The written pending values become current (an enumerated one as the decimal text of its
    // 16-bit value, any other as its text) and the group's dirty marks clear.
    void CommitGroup(std::span<const int> ids);
    // Signs and sends a group's message; on the echo the group is committed (CommitGroup).
    bool WriteGroup(int channel, std::span<uint8_t> message, std::span<const int> ids);

    // --- what every family base sends alike ------------------------------------------------
    // The StatusRequest exchange for a report of the family's length with the MAC at macOffset.
    bool RequestFamilyReport(uint8_t* buffer, int timeoutMs, int reportLength, int macOffset);
    // The first eight bytes of every RfSettingsMessage: symbol rate, L-band frequency in tenths of
    // MHz, the LNB byte (bits 6-0 tone, switching voltage, long-line compensation, high voltage,
    // band, polarity, LNB power; bit 7 the family's), byte 5 (the family's), the LO frequency
    // (negative when the carrier lies below the LO).
    void PutRfSettingsHead(std::span<uint8_t> message, bool bit7, uint8_t byte5);
    // The network step: NetworkSettingsMessage, then the connection check, and when the receiver
    // does not answer at its old address the sockets move to the pending one and it is checked
    // again; the group commits only then.
    bool WriteNetworkSettings();
    // RebootMessage when the model has REBOOT; false, and nothing sent, when it has not.
    bool SendReboot();
    // Every supported writable setting (but the network group when withNetwork is false) staged
    // at its default, then the tables reset.
    void ResetSettingsToDefaults(bool withNetwork);

    ReceiverPortList commandPorts;  // the K40 plus base stores ReceiverPortList::K40Plus()
    ReceiverTables tables;          // guarded by the values lock

private:
    // How long the connection checks around a network change wait for a report.
    int ConnectionCheckWaitMs() const;

    uint16_t loginPort_ = family::kLoginPort;
};

// Big-endian 16-bit field of a message.
inline void PutU16(std::span<uint8_t> message, size_t offset, int value)
{
    message[offset] = static_cast<uint8_t>((value >> 8) & 0xff);
    message[offset + 1] = static_cast<uint8_t>(value & 0xff);
}
