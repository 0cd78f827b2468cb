#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/ReceiverDevice.h"
#include "core/CommandChannel.h"
#include "families/ConfigMessages.h"
#include "families/ReceiverTables.h"
#include "families/SignedFamily.h"

// What ReceiverBase and ReceiverBaseV2 share: the 19 command ports of the ReceiverPortList, the
// configuration tables (the PID table's row count is the line's), the table slots, the connection
// check, the sender check of status datagrams, the password change and the CAM menu slots (none
// of these receivers has a CAM menu); the configuration groups both lines send alike (CA programs,
// mini PAT, CAM watchdog, fixed keys) and the framing of every group write and read; and the
// network settings step, the reboot command and the reset to defaults, which the K500, K40-plus
// and K700N family bases all send alike.
//
// The two lines differ in their login message, their identity rule, their PID table message, their
// IP remap enable word and their write and read steps; those are theirs.
class SignedCommandReceiver : public ReceiverDevice {
public:
    static constexpr int kNetworkSettingsLength = config::kNetworkSettingsLength;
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
    // Wipes FamilyAuthContext, which every class of both lines signs under.
    void ForgetLogin() override;

    // --- slots of the family --------------------------------------------------------------
    virtual int GetTypeCode();                                                         // 52
    virtual int GetModel();                                                            // 53
    virtual bool WriteNetworkConfig() = 0;                                             // 54
    virtual bool WriteRfConfig() = 0;                                                  // 55

    // The remote port of the login check, 6519 by default.
    void SetLoginPort(uint16_t port) { loginPort_ = port; }

    // --- the configuration groups both lines send alike -------------------------------------
    // Each writer answers true when nothing of its group was dirty or the receiver echoed the
    // message (the group is then committed), false otherwise (nothing committed); each reader true
    // when a reply of the expected length came and was stored, false leaving the group as it was.
    bool WriteCaPrograms();
    bool WriteMiniPat();
    bool WriteCamWatchdog();
    bool WriteFixedKeys();
    bool ReadMiniPat();
    bool ReadCaPrograms();
    bool ReadCamWatchdog();
    bool ReadFixedKeys();

    // The write message of a configuration group's channel as its writer sends it, nonce and tag
    // still zero: here the CA programs, mini PAT, CAM watchdog and fixed keys (enciphered); each
    // line adds its own groups. Nothing for any other channel.
    virtual std::optional<config::Message> BuildWriteMessage(int channel);

    // The messages as the writers send them, before the nonce and the tag.
    // NetworkSettingsBody has nothing when an address setting is not four numbers 0-255, or the
    // receiver address is 0.0.0.0 or the broadcast address.
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> NetworkSettingsBody();
    static std::array<uint8_t, kRebootLength> RebootBody();

protected:
    explicit SignedCommandReceiver(int pidRows);

    uint16_t LoginPort() const { return loginPort_; }

    // --- signed group writes and reads -------------------------------------------------------
    // The 16-bit value of a setting as the writers send it (the staged value, else the current one).
    int16_t PendingShort(int id);
    // Signs and sends a group's message; on the echo the rows of its columns and the values its ids
    // went with become current and the ids' dirty marks clear (CommitStaged).
    bool WriteGroup(int channel, std::span<uint8_t> message, std::span<const int> ids,
                    std::span<const int> columns = {}, SentValue sentValue = SentValue::Staged);
    // A group's writer: nothing to do unless one of its ids is dirty; else BuildWriteMessage of
    // its channel, signed, sent and committed on the echo.
    bool WriteConfigGroup(const config::Group& group);
    // A group's reader: the signed read request of the given type; a reply of the group's length
    // goes to store under the values lock.
    bool ReadGroup(const config::Group& group, int type, const std::function<void(std::span<const uint8_t>)>& store);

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

namespace config {

// A step of ApplyConfig or ReadConfiguration of a receiver line: it runs when the model supports
// the id (always for kAlways).
constexpr int kAlways = -1;
template <class Line>
struct Step {
    int condition;
    bool (Line::*run)();
};

// The write steps in order; the first that fails ends them with false (the steps before it stay
// committed).
template <class Line>
bool RunWriteSteps(Line& line, std::span<const Step<Line>> steps)
{
    for (const Step<Line>& step : steps) {
        if (step.condition != kAlways && !line.HasParam(step.condition)) continue;
        if (!(line.*step.run)()) return false;
    }
    return true;
}

// The read steps in order, every one of them; false when any failed.
template <class Line>
bool RunReadSteps(Line& line, std::span<const Step<Line>> steps)
{
    bool allRead = true;
    for (const Step<Line>& step : steps) {
        if (step.condition != kAlways && !line.HasParam(step.condition)) continue;
        allRead = (line.*step.run)() && allRead;
    }
    return allRead;
}

}  // namespace config
