#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/CommandChannel.h"
#include "core/ReceiverDevice.h"

// The settings of the K40J's RF settings message, in the order they become current after a write.
inline constexpr std::array<int, 9> K40JRfIds = {LBAND_FREQUENCY, SYMBOL_RATE,
                                                 LNB_POWER,       BAND,
                                                 POLARITY,        HI_VOLTAGE_SWITCH,
                                                 LONG_LINE_COMPENSATION_SWITCH, LO_FREQUENCY,
                                                 CARRIER_OVER_LO};
// The settings of its network settings message; a reset to defaults without the network keeps them.
inline constexpr std::array<int, 7> K40JNetworkIds = {RECEIVER_IP,         SUBNET_MASK,         DEFAULT_GATEWAY_IP,
                                                      UNICAST_STATUS_IP,   UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT,
                                                      IGMP_ENABLE};

// The K40J receiver (model 9, type code 0x55). It speaks the signed message shapes of the
// signed-command families on the same 19 ports, in forms of its own: a 24-byte login that a 56-byte
// answer proves, its 180-byte status report, a 56-byte content message carrying the 16-row PID
// table, 30- and 48-byte RF and network settings messages, a 36-byte password change and the
// reboot. Every message is signed under FamilyAuthContext, which it shares with the families: its
// login and theirs replace each other.
//
// Threads: the status request and the network write hold the sockets lock (the write for the whole
// change, so the poll thread waits until the receiver is found again); signing works on a copy of
// the shared context.
class ReceiverK40J : public ReceiverDevice {
public:
    static constexpr uint8_t kTypeCode = 0x55;
    static constexpr int kPidRows = 16;
    static constexpr uint16_t kLoginPort = 6519;
    static constexpr size_t kLoginLength = 24;          // also the content read request
    static constexpr size_t kContentLength = 56;        // the content write, and the answer to a read
    static constexpr size_t kRfSettingsLength = 30;
    static constexpr size_t kNetworkSettingsLength = 48;
    static constexpr size_t kRebootLength = 26;

    // The login's result codes; only kLoginAnswered is a success.
    enum LoginCode : int {
        kLoginAnswered = 0,
        kLoginNoSocket = 1,
        kLoginNoConnection = 2,   // no socket could be connected to the receiver's address
        kLoginNoIdentity = 3,     // the receiver's MAC text does not read as six bytes: nothing is sent
        kLoginShortSend = 5,
        kLoginNoAnswer = 6,       // the wait failed or timed out, or the receive failed
        kLoginWrongLength = 7,    // an answer of another length than 56 came
    };

    // A complete receiver from the datagram that identified it (its status report): attribute
    // words, identity, empty PID rows. A datagram that identifies no K40J (another type code, or
    // cut short of the report) leaves the object not Identified(); the factory (ConstructorOf)
    // drops it.
    explicit ReceiverK40J(std::span<const uint8_t> datagram);
    ~ReceiverK40J() override;

    int GetTypeCode() const { return kTypeCode; }
    int GetModel() const;

    // --- slots of ReceiverDevice --------------------------------------------------------
    bool CheckConnection(int timeoutMs) override;
    bool Login(const std::string& password) override;
    bool SetTableValue(int id, int row, const std::string& value) override;
    const ParamValue* GetTableValue(int id, int row, bool pending) override;
    bool ApplyConfig(int id) override;
    void ResetToDefaults(bool withNetwork) override;
    bool Reboot() override;
    bool ReadConfiguration() override;
    bool ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key) override;
    bool ReadCamInfo() override;
    bool EnterCamMenu() override;
    bool CloseMmi() override;
    bool ReadMmiObject() override;
    bool AnswerMmiMenu(int choice) override;
    bool AnswerMmiList(int choice) override;
    bool CancelMmiMenu() override;
    bool AnswerMmiEnquiry(const std::string& text) override;
    bool RequestStatus(uint8_t* buffer, int timeoutMs) override;
    void InitParamAttributes() override;
    bool FillIdentityFromReply(std::span<const uint8_t> reply) override;
    void CreateTableValues() override;
    void DiscardTableChanges() override;
    void ResetTablesToDefaults() override;
    bool CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet) override;
    std::string IdentityFieldText(int id, std::span<const uint8_t> reply) override;
    // status: the status buffer (decoded up to the length of the datagram in it) or a whole report.
    std::string StatusFieldText(int id, const uint8_t* status, int row) override;
    int GetCommandPortCount() override;
    uint16_t GetCommandPort(int channel, bool pending) override;
    // Wipes FamilyAuthContext.
    void ForgetLogin() override;

    // --- the configuration groups -----------------------------------------------------------
    // Each writer answers true when nothing of its group is marked changed (nothing is sent) or the
    // receiver echoed its message, whereupon every setting of the group becomes current with the
    // value the message carried; false otherwise, nothing committed.
    bool WriteContent();
    bool WriteRfSettings();
    // After the echo the receiver must answer at its old address, else the sockets move to the
    // staged one and it must answer there.
    bool WriteNetworkSettings();
    // Reads the PID table into the current and pending rows; false, nothing changed, without a
    // 56-byte answer.
    bool ReadContent();
    // The parse step of ReadContent: the PID words of a content answer into the current and pending
    // rows. False, nothing changed, for an answer that is not kContentLength bytes.
    bool StoreContent(std::span<const uint8_t> reply);

    // The messages as the writers send them, nonce and tag still zero. Staged values are taken
    // where valid, else the current ones. A PID row that holds no PID 0-8191 goes out as the empty
    // row 8191. The network message has nothing when an address is not four numbers 0-255 or the
    // receiver address is 0.0.0.0 or the broadcast address.
    std::array<uint8_t, kContentLength> ContentMessage();
    std::array<uint8_t, kRfSettingsLength> RfSettingsMessage();
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> NetworkSettingsMessage();

    // The login exchange with its result code (Login answers whether it is kLoginAnswered).
    int LoginExchange(const std::string& password);

private:
    struct PidRows {
        std::array<ParamValue, kPidRows> current;
        std::array<ParamValue, kPidRows> pending;
    };

    // The PID each row sends: the staged row where valid, else the current one; 8191 for a row
    // that holds no PID 0-8191.
    std::array<int, kPidRows> PidsToSend();
    bool SendSigned(int channel, std::span<uint8_t> message);
    int ConnectionCheckWaitMs() const;

    ReceiverPortList commandPorts;
    std::unique_ptr<PidRows> pidValues;  // guarded by the values lock; null until CreateTableValues
};
