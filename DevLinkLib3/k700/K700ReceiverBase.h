#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ReceiverDevice.h"
#include "k700/K700Command.h"

// The base of the fifteen K700 model classes: receivers that take signed 16-bit opcodes on one
// command port (COMMAND_PORT) and answer each with a datagram that starts with the same code.
//
// Here: the transport (SendCommand waits for the echo of the code, QueryCommand for a reply of
// the expected length with the code), the identity read from the receiver's IdentifyReply, the
// connection check by the identify opcode, the login and the status report. Every command is
// signed under K700AuthContext, which the login fills.
//
// Exchanges hold the sockets lock from send to answer, so the poll thread and the user-interface
// thread never take each other's answers; signing works on a copy of K700AuthContext. Before an
// exchange the socket is drained, and each try (the connection check: the whole check) has one
// deadline that datagrams which are not the answer do not extend.
//
// The CAM operations carry EN 50221 APDUs to the conditional-access module in CamFrames; the two
// that read (ReadCamInfo, ReadMmiObject) refuse a model without MMI_FLAG, which no shipped model
// has. The configuration tables (but the MMI option rows), the configuration groups, reboot and
// password change answer false, the empty value or nothing here; the model classes add the type
// code, the model number and the attribute words.
class K700ReceiverBase : public ReceiverDevice {
public:
    static constexpr int kCommandChannel = 0;
    static constexpr size_t kIdentifyReplySize = 40;
    static constexpr size_t kCamReplySize = 1028;  // the answer to CamOpcode 5 and 7
    static constexpr int kMmiOptionRows = 254;     // the rows of MMI_MENU_OPTION

    ~K700ReceiverBase() override;

    // --- slots of ReceiverDevice, in slot order ------------------------------------------
    // One DiscoveryRequest on the command port; true when this receiver's IdentifyReply (its type
    // code and MAC) came within timeoutMs. Other datagrams are dropped and do not extend the wait.
    bool CheckConnection(int timeoutMs) override;                                             // 1
    // Fills K700AuthContext from RECEIVER_MAC and the password's first 8 characters and asks for a
    // status report signed under it; true (and the report decoded) when one came. A MAC text that
    // is not six hexadecimal pairs fails without sending. A failed login leaves the context wiped.
    bool Login(const std::string& password) override;                                         // 2
    bool SetTableValue(int id, int row, const std::string& value) override;                   // 12
    const ParamValue* GetTableValue(int id, int row, bool pending) override;                  // 14
    bool ApplyConfig(int id) override;                                                        // 17
    void ResetToDefaults(bool withNetwork) override;                                          // 20
    bool Reboot() override;                                                                   // 21
    bool ReadConfiguration() override;                                                        // 27
    bool ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key) override;  // 31
    // close_mmi first (whatever it gives); then, for a model with MMI_FLAG, the module's
    // manufacturer and product names into CAM_MANUFACTURER and CAM_PRODUCT_NAME.
    bool ReadCamInfo() override;                                                              // 32
    // close_mmi, and only when the receiver echoed it, enter_menu.
    bool EnterCamMenu() override;                                                             // 33
    bool CloseMmi() override;                                                                 // 34
    // For a model with MMI_FLAG: the waiting MMI object into the MMI values (an enquiry, or a
    // menu or list with its option rows). False, changing nothing, for a reply that is not one.
    bool ReadMmiObject() override;                                                            // 35
    // menu_answ with the choice's low byte (0 cancels).
    bool AnswerMmiMenu(int choice) override;                                                  // 36
    bool AnswerMmiList(int choice) override;                                                  // 37
    bool CancelMmiMenu() override;                                                            // 38
    // answ with the text; false, sending nothing, for a text beyond 254 characters.
    bool AnswerMmiEnquiry(const std::string& text) override;                                  // 39
    // K700Opcode::GetStatus, each try with its own nonce and tag, waiting timeoutMs per try for a
    // datagram that echoes the opcode, of any length (up to the 1500 bytes of the buffer).
    bool RequestStatus(uint8_t* buffer, int timeoutMs) override;                              // 40
    // The identity of an IdentifyReply of this model's type code: false, and nothing changes, for
    // one of another type code or one that is not a whole IdentifyReply.
    bool FillIdentityFromReply(std::span<const uint8_t> reply) override;                      // 43
    void CreateTableValues() override;                                                        // 44
    void DiscardTableChanges() override;                                                      // 45
    void ResetTablesToDefaults() override;                                                    // 46
    // A status datagram from the receiver's current or pending address whose byte 32 is the type
    // code and whose bytes 20-25 are the current MAC.
    bool CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet) override;  // 47
    // The identity fields of an IdentifyReply (ids 3-7 and 9-13); the empty text for any other id
    // and for a field beyond the reply's end.
    std::string IdentityFieldText(int id, std::span<const uint8_t> reply) override;           // 48
    // The text of a status parameter from a K700StatusReport. When status is the receiver's own
    // status buffer, only the bytes of the last report count: the fields beyond a short report
    // give the empty text.
    std::string StatusFieldText(int id, const uint8_t* status, int row) override;             // 49
    int GetCommandPortCount() override;                                                       // 50
    // COMMAND_PORT (pending or current), whatever the channel.
    uint16_t GetCommandPort(int channel, bool pending) override;                              // 51
    // Wipes K700AuthContext.
    void ForgetLogin() override;

    // The transport. SendCommand: true when a datagram that starts with the message's first two
    // bytes came within the tries. QueryCommand: the same with, for an expectedLength other than
    // 0, exactly that length; the reply (at most expectedLength, else 1500 bytes) goes to reply.
    bool SendCommand(int channel, const uint8_t* message, int length) override;
    bool QueryCommand(int channel, const uint8_t* request, uint8_t* reply, int requestLength, int expectedLength,
                      int* receivedLength = nullptr) override;

    // --- slots of the family -------------------------------------------------------------
    virtual int GetTypeCode();                                                                // 52
    virtual int GetModel();                                                                   // 53

    // RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP and COMMAND_PORT from an IdentifyReply of this
    // model's type code; false, and nothing changes, for any other datagram.
    bool InitNetworkFromDiscovery(std::span<const uint8_t> reply);

    // The parse steps of ReadCamInfo and ReadMmiObject, on a CamReply (the CamOpcode echo, the data
    // length, a byte not read, then the data). StoreCamIdentity: the two zero-terminated names into
    // CAM_MANUFACTURER and CAM_PRODUCT_NAME. StoreMmiObject: the MMI object of the stated data
    // length (never more than came) into the MMI values. False, nothing changed, for a reply too
    // short for its header or, for StoreMmiObject, one that holds no MMI object.
    bool StoreCamIdentity(std::span<const uint8_t> reply);
    bool StoreMmiObject(std::span<const uint8_t> reply);

protected:
    // The reply is the model class's to read.
    explicit K700ReceiverBase(std::span<const uint8_t> reply);

    // The five steps of a model's reply constructor: attribute words, identity, network values,
    // table values.
    void BuildFromReply(std::span<const uint8_t> reply);

    // Signs the command under K700AuthContext (a fresh nonce) and sends it on the command channel;
    // true on its echo.
    bool SendSigned(K700Command& command);
    // Signs the request the same way and asks with it: true when a reply of expectedLength bytes
    // (any length up to 1500 for 0) came into reply, which holds at least that many bytes (1500
    // for 0). receivedLength gets the reply's length.
    bool QuerySigned(K700Command& request, std::span<uint8_t> reply, int expectedLength,
                     int* receivedLength = nullptr);

private:
    // The IdentifyReply texts of RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP and COMMAND_PORT.
    static std::string NetworkFieldText(int id, std::span<const uint8_t> reply);
    bool IsOwnIdentifyReply(std::span<const uint8_t> reply);
    // A CamFrame with CamOpcode 6 and the APDU; true on its echo.
    bool SendApdu(std::span<const uint8_t> apdu);
    // A CamFrame with the opcode and no APDU; the CamReply when one that echoes the opcode came.
    std::optional<std::vector<uint8_t>> QueryCam(CamOpcode opcode);
    // The status exchange under the given context.
    bool ExchangeStatus(const CommandAuthContext& context, uint8_t* buffer, int timeoutMs);

    size_t statusLength_ = 0;  // bytes of the last report in the status buffer; under the values lock
};
