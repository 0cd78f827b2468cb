#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/CommandChannel.h"
#include "core/ReceiverDevice.h"
#include "selfcontained/K500VProgramGuide.h"
#include "selfcontained/K500VTables.h"
#include "selfcontained/K500VTraits.h"

// What the K500V and the K500VCA do alike, which is everything but their traits (type code,
// model, signing context, CAM_STATUS, the packets-out total and the reading of the frequency
// word): the 19 command ports, the 128-byte login check on port 39315, the status request for
// the 136-byte report, identity and status texts, the tables and the reset to defaults; the
// configuration (content on port 39315, RF and network settings in the shapes of the K500 family),
// the program information and the program guide, the password change, the reboot and the return
// to factory settings. Neither model has a CAM menu: the eight CAM operations answer false and
// send nothing.
//
// Every message is signed under the model's own context (a copy of it per message). The network
// write holds the sockets lock from its send until the receiver has been found again, so the poll
// thread waits meanwhile.
class K500VTwin : public ReceiverDevice {
public:
    static constexpr int kLoginLength = 128;
    static constexpr int kReportLength = 136;
    static constexpr int kContentLength = 128;  // the content write, its read and the reply
    static constexpr int kRfSettingsLength = 30;
    static constexpr int kNetworkSettingsLength = 46;
    static constexpr int kRebootLength = 26;
    static constexpr int kResetLength = 26;
    static constexpr int kProgramListRequestLength = 24;
    static constexpr int kProgramListReplyLength = 1344;  // 12 records of 112 bytes
    static constexpr int kGuideRequestLength = 26;
    static constexpr int kGuidePageLimit = 256;  // a service description table has no more sections

    // The settings of the three configuration messages, in dirty-check and commit order.
    static constexpr std::array<int, 7> K500VContentIds = {
        VPROGRAM_NUMBER,         VPROGRAM_DESTINATION_IP, VPROGRAM_DESTINATION_PORT, STREAM_DESTINATION_IP,
        STREAM_DESTINATION_PORT, FORWARD_ALL_FLAG,        FORWARD_NULLS_FLAG};
    static constexpr std::array<int, 12> K500VRfIds = {
        LBAND_FREQUENCY, SYMBOL_RATE, DVB_SIGNAL_TYPE_CONTROL, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH,
        LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY,
        CARRIER_OVER_LO};
    // The network settings, which a reset to defaults also keeps unless asked to reset them.
    static constexpr std::array<int, 7> K500VNetworkIds = {RECEIVER_IP,         SUBNET_MASK,
                                                           DEFAULT_GATEWAY_IP,  UNICAST_STATUS_IP,
                                                           UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT,
                                                           IGMP_ENABLE};

    ~K500VTwin() override;

    int GetTypeCode() const { return traits_.typeCode; }
    int GetModel() const { return traits_.model; }

    // --- slots of ReceiverDevice --------------------------------------------------------
    bool CheckConnection(int timeoutMs) override;                                              // 1
    bool Login(const std::string& password) override;                                         // 2
    bool SetTableValue(int id, int row, const std::string& value) override;                   // 12
    const ParamValue* GetTableValue(int id, int row, bool pending) override;                  // 14
    const ParamValue* GetSubTableValue(int id, int row, int column, bool pending) override;   // 15
    // With 0: content, RF and network settings in this order, each only when one of its settings is
    // marked changed; false at the first that was not confirmed (the later ones are not sent, the
    // earlier ones stay committed). Any other id answers false and sends nothing.
    bool ApplyConfig(int id) override;                                                        // 17
    void ResetToDefaults(bool withNetwork) override;                                          // 20
    // The 26-byte reboot message with the reboot guard word; true on its echo.
    bool Reboot() override;                                                                   // 21
    // The 26-byte guarded reset message (the two reset guard words); true on its echo.
    bool FactoryReset() override;                                                             // 22
    // The content read (ReadContent).
    bool ReadConfiguration() override;                                                        // 27
    // The program list (1344 bytes: 12 records) into the program information of the rows whose
    // numbers the records name, then the guide; false, nothing changed and no guide asked for,
    // without a reply of exactly 1344 bytes.
    bool RefreshProgramInfo() override;                                                       // 28
    // The guide page by page (at most kGuidePageLimit pages): the services into the guide rows (300
    // at most) and their names into PROGRAM_NAME of every row with the service's number; the guide
    // rows beyond the services found are cleared. A page that is not answered ends the guide.
    // True, but for a refresh in the background that gave way: that one changes no row. Nor does a
    // refresh that a later one overtook (it stored its guide first): the rows keep the newer guide.
    bool RefreshProgramGuide() override;                                                      // 29
    // The 38-byte password change of the signed-command families, signed under the new password
    // and enciphered under key. The model's context takes the new password only when the receiver
    // confirmed it: after a change that was not confirmed the old password still signs.
    bool ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key) override;  // 31
    bool ReadCamInfo() override;                                                              // 32
    bool EnterCamMenu() override;                                                             // 33
    bool CloseMmi() override;                                                                 // 34
    bool ReadMmiObject() override;                                                            // 35
    bool AnswerMmiMenu(int choice) override;                                                  // 36
    bool AnswerMmiList(int choice) override;                                                  // 37
    bool CancelMmiMenu() override;                                                            // 38
    bool AnswerMmiEnquiry(const std::string& text) override;                                  // 39
    bool RequestStatus(uint8_t* buffer, int timeoutMs) override;                              // 40
    void InitParamAttributes() override;                                                      // 42
    // Fills the identity only from a whole status report (136 bytes or more) whose byte 32 is the
    // model's type code: an IdentifyReply, whose byte 32 is a mask byte, identifies nothing here.
    bool FillIdentityFromReply(std::span<const uint8_t> reply) override;                      // 43
    void CreateTableValues() override;                                                        // 44
    void DiscardTableChanges() override;                                                      // 45
    void ResetTablesToDefaults() override;                                                    // 46
    bool CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet) override;  // 47
    std::string IdentityFieldText(int id, std::span<const uint8_t> reply) override;           // 48
    // status is a status buffer of kStatusBufferSize bytes.
    std::string StatusFieldText(int id, const uint8_t* status, int row) override;             // 49
    int GetCommandPortCount() override;                                                       // 50
    uint16_t GetCommandPort(int channel, bool pending) override;                              // 51
    // Wipes the context this model signs under.
    void ForgetLogin() override;

    // --- the configuration groups -----------------------------------------------------------
    // Each writer answers true when nothing of its group is marked changed (nothing is sent) or the
    // receiver echoed its message, whereupon every setting of the group becomes current with the
    // value the message carried and its dirty marks clear; false otherwise, nothing committed.
    bool WriteContent();
    bool WriteRfSettings();
    // After the echo the receiver must answer at its old address, else the sockets move to the
    // staged address and status port and it must answer there.
    bool WriteNetworkSettings();
    // The content into the current and pending values and rows (no dirty mark changes), then the
    // guide; false, nothing changed, without a reply of exactly 128 bytes.
    bool ReadContent();

    // The parse steps of the reads, on the reply's bytes. StoreContent: the content answer into the
    // current and pending values and rows; StoreProgramList: the program list into the program
    // information of the rows its records name. Both false, nothing changed, for a reply that is not
    // of their length (kContentLength, kProgramListReplyLength); neither asks for the guide.
    // StoreGuide: the guide's services into the guide rows and the program names, the rest of the
    // guide rows cleared.
    bool StoreContent(std::span<const uint8_t> reply);
    bool StoreProgramList(std::span<const uint8_t> reply);
    void StoreGuide(const std::vector<K500VGuide::Service>& services);

    // The messages as the writers send them, nonce and tag still zero, from the staged values
    // (else the current ones). ContentConfigMessage: the whole stream's mode and destination (only
    // while it is forwarded) and all 12 video program rows; an address that holds no value or the
    // empty text goes out as zeros, and nothing is built when one that goes out holds another text
    // that is no address.
    // NetworkSettingsMessage has nothing when an address is not four numbers 0-255 or the receiver
    // address is 0.0.0.0 or the broadcast address.
    std::optional<std::array<uint8_t, kContentLength>> ContentConfigMessage();
    std::array<uint8_t, kRfSettingsLength> RfSettingsMessage();
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> NetworkSettingsMessage();

protected:
    // Builds the object in this order: the port list, the attribute words and value objects, the
    // identity from the datagram (left unset, and the object not Identified(), when the datagram
    // does not identify it), the tables.
    K500VTwin(const K500VTraits& traits, std::span<const uint8_t> datagram);

    ReceiverPortList commandPorts;
    K500VTables tables;  // guarded by the values lock

private:
    // The texts a content write sends for a video program row: the staged cell where it holds a
    // value, else the current one; a cell that holds no value goes out as 0 (the address 0.0.0.0).
    struct ProgramRowTexts {
        std::string number;
        std::string address;
        std::string port;
    };
    using ProgramRows = std::array<ProgramRowTexts, K500VTables::kProgramRows>;
    ProgramRows StagedProgramRows();
    std::optional<std::array<uint8_t, kContentLength>> ContentMessage(const ProgramRows& rows);

    // The first video program row whose current number is the given one; nothing for none.
    std::optional<int> ProgramRowOf(uint16_t number) const;

    // Signs under the model's context and sends, or asks (reply of exactly expectedLength bytes, any
    // length up to the reply buffer with 0; received gets the length that came).
    bool SendSigned(int channel, std::span<uint8_t> message);
    ExchangeResult QuerySigned(int channel, std::span<uint8_t> request, std::span<uint8_t> reply, int expectedLength,
                               int* received = nullptr);
    int ConnectionCheckWaitMs() const;

    const K500VTraits traits_;
    // The guide refreshes started so far, and the number of the one whose guide the rows hold.
    std::atomic<uint64_t> guideRefreshes_{0};
    uint64_t storedGuide_ = 0;  // under the values lock
};
