#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ReceiverDevice.h"
#include "core/ReportFields.h"
#include "core/ServiceDescription.h"
#include "k700/K700Command.h"
#include "k700/K700Tables.h"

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
// has.
//
// The table values (K700Tables and the 254 MMI option rows) are the same in every model: their
// accessors do not look at the attribute words.
//
// The configuration lives in five groups (K700ConfigGroups.h), each written by one opcode when one
// of its ids is dirty and read by another. A write's values become current only after the
// receiver echoed it; a network write that moves the receiver must find it again at its new
// address or port first. The program models also read the details of the programs they forward
// and the program guide of the tuned stream. The model classes add the type code, the model
// number and the attribute words.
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
    // Stages the text in a pending cell and marks the id dirty (PROGRAM_NAME: stores it as the
    // current name, no mark). False, changing nothing, for a row outside the column, VPROGRAM_PID
    // (a sub-table), a column only the receiver fills or an id without a column.
    bool SetTableValue(int id, int row, const std::string& value) override;                   // 12
    // The pending cell when asked and valid, else the current one (the guide rows only once read);
    // the MMI option row; the empty value for a row outside the column or an id without one.
    const ParamValue* GetTableValue(int id, int row, bool pending) override;                  // 14
    // AUDIO_PID, AUDIO_PID_LANGUAGE, AUDIO_TYPE (16 x 32) and VPROGRAM_PID (16 x 8; pending when
    // asked, valid or not); the empty value for anything else.
    const ParamValue* GetSubTableValue(int id, int row, int column, bool pending) override;   // 15
    // A pending VPROGRAM_PID cell, marking the id dirty; false for anything else.
    bool SetSubTableValue(int id, int row, int column, const std::string& value) override;    // 16
    // With 0: content, RF settings, fixed keys (a model with SIZE_FIXED_KEY_LIST), IP remap (the
    // extended form with IP_REMAP_GATEWAY, else the short one with IP_REMAP_ENABLE) and the network
    // last, each group only when changed; false at the first that fails, the later ones unsent.
    // False, sending nothing, for any other id.
    bool ApplyConfig(int id) override;                                                        // 17
    // Every supported writable id (table ids among them) is staged as "0" ("0.0.0.0" for an
    // address) and marked; without withNetwork the six network settings keep what they hold. Then
    // the tables are reset. Nothing is sent.
    void ResetToDefaults(bool withNetwork) override;                                          // 20
    // The reboot opcode for a model with REBOOT (false, sending nothing, otherwise); true on its echo.
    bool Reboot() override;                                                                   // 21
    bool FactoryReset() override;                                                             // 22
    // Network, RF, fixed keys, IP remap and content, each read whatever the others gave; true
    // only when every read came.
    bool ReadConfiguration() override;                                                        // 27
    // Program models: the details (PIDs, stream type, CA system, languages) of every video and data
    // program of the video program table, each asked for alone; a program without an answer keeps
    // what it had, and the fields beyond a short answer too. True whatever the answers; false,
    // sending nothing, for a PID model.
    bool RefreshProgramInfo() override;                                                       // 28
    // Program models: the guide of the tuned stream from its service description sections, asked
    // for one by one until every section up to the last has come (a receiver that goes on
    // answering with other sections is given up on after the guide window). Up to 300 guide rows,
    // sorted by program number; each video program the guide names gets its name. False, and the
    // guide empty, when a section went unanswered or came empty; false, sending nothing, for a PID
    // model.
    bool RefreshProgramGuide() override;                                                      // 29
    // The enciphered password change, signed under the new password (its first 8 characters). Only
    // once the receiver echoed it does K700AuthContext take the new password; a MAC text that is
    // not six hexadecimal pairs fails without sending.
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
    // Every cell of every table (empty, not valid) and the 254 MMI option rows.
    void CreateTableValues() override;                                                        // 44
    // Every pending cell takes its current cell's text, or becomes not valid when that is not
    // valid; dirty marks stay.
    void DiscardTableChanges() override;                                                      // 45
    // Every pending cell takes its column's reset text; current cells and dirty marks stay.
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

    // The transport. SendExchange: answered when a datagram that starts with the message's first
    // two bytes came within the tries. QueryExchange: the same with, for an expectedLength other
    // than 0, exactly that length; the reply (at most expectedLength, else 1500 bytes) goes to reply.
    ExchangeResult SendExchange(int channel, const uint8_t* message, int length) override;
    ExchangeResult QueryExchange(int channel, const uint8_t* request, uint8_t* reply, int requestLength,
                                 int expectedLength, int* receivedLength = nullptr) override;

    // --- slots of the family -------------------------------------------------------------
    virtual int GetTypeCode();                                                                // 52
    virtual int GetModel();                                                                   // 53

    // RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP and COMMAND_PORT from an IdentifyReply of this
    // model's type code; false, and nothing changes, for any other datagram.
    bool InitNetworkFromDiscovery(std::span<const uint8_t> reply);

    // --- the configuration groups -----------------------------------------------------------
    // Writers: true when nothing of the group is dirty (nothing is sent) or the receiver echoed
    // the group; false, with every mark kept, otherwise. A table cell that holds no value goes out
    // as a free one (PID 8191, address 0.0.0.0, no key); an address or key cell whose text does
    // not fit its field fails the write before anything is sent. Readers: true when the reply
    // came; its values become current (pending values stay as they are, table cells take the
    // read text as pending too).
    //
    // Content: the video program table (program models, SIZE_VPROGRAM_LIST) or the PID table,
    // with the whole-stream forwarding. Its read also stages the stream settings as read and then
    // reads the programs' details.
    bool WriteContent();
    bool ReadContent();
    // RF and LNB settings. False, sending nothing, for a symbol rate or an L-band frequency (in
    // tenths of MHz) that does not fit its 16-bit field.
    bool WriteRfSettings();
    bool ReadRfSettings();
    // The 64 fixed keys, enciphered on their way out; the read stores the rows as they come.
    bool WriteFixedKeys();
    bool ReadFixedKeys();
    // The 16 IP remap rules with their switch: the short form, and the extended one with
    // gateways, ports and source remapping (models with IP_REMAP_GATEWAY).
    bool WriteIpRemap();
    bool ReadIpRemap();
    bool WriteIpRemapExtended();
    bool ReadIpRemapExtended();
    // Address, mask, gateway, command port, IGMP and DHCP. False, sending nothing, for an address
    // that is not four numbers 0-255 (the receiver's also not 0.0.0.0 or 255.255.255.255) or a
    // port outside 1-65535. After the echo: when the port changed the sockets close, then the
    // receiver must answer the identify request at once or, after the sockets reopened with the
    // new settings, there; only then do the values become current. The sockets lock is held
    // throughout, so the poll thread waits.
    bool WriteNetworkSettings();
    bool ReadNetworkSettings();

    // The parse steps of the group reads, on the reply's bytes (the opcode echo first). Each
    // stores a reply of exactly its group's length as its read describes (current values, table
    // cells current and pending); false, nothing changed, for a reply of any other length.
    // StoreContent does not read the programs' details.
    static constexpr size_t kRfReplySize = 20;
    static constexpr size_t kNetworkReplySize = 18;
    static constexpr size_t kContentReplySize = 490;
    static constexpr size_t kIpRemapReplySize = 260;
    static constexpr size_t kIpRemapExtendedReplySize = 420;
    static constexpr size_t kFixedKeyReplySize = 642;
    bool StoreRfSettings(std::span<const uint8_t> reply);
    bool StoreNetworkSettings(std::span<const uint8_t> reply);
    bool StoreContent(std::span<const uint8_t> reply);
    bool StoreIpRemap(std::span<const uint8_t> reply);
    bool StoreIpRemapExtended(std::span<const uint8_t> reply);
    bool StoreFixedKeys(std::span<const uint8_t> reply);

    // The parse step of RefreshProgramInfo: one program's details answer (of any length) into the
    // row's current cells; a field beyond the answer's end keeps what the row had. False, nothing
    // changed, for a row outside the video program table or a PID model.
    bool StoreProgramDetails(int row, std::span<const uint8_t> reply);

    // The program guide read as it goes: the sections come so far, the one asked for next, and the
    // services they named (at most the guide rows).
    struct GuideProgress {
        std::bitset<256> received;  // the section numbers a section header can hold
        uint16_t next = 0;
        bool done = false;
        std::vector<ServiceDescription::Service> services;
    };
    enum class GuideSection {
        Empty,  // the section states no length: the guide read fails
        Other,  // not the section asked for, or one no header can number: asked for again
        Taken,  // read; progress tells what comes next
    };
    // The parse step of RefreshProgramGuide on one section reply (the opcode echo, then the
    // section's bookkeeping and the section; any length, a field beyond the end reads 0): marks the
    // section come, names the video programs of the services' numbers and adds the services to the
    // progress. A section that claims more bytes than its reply holds adds no service.
    GuideSection StoreGuideSection(std::span<const uint8_t> reply, GuideProgress& progress);
    // The guide rows from the services, sorted by program number (services of one number in the
    // order they came); the rows beyond them cleared.
    void StoreGuide(std::vector<ServiceDescription::Service> services);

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

    // The writer's steps after its message was built: send it signed and, on its echo, make the
    // sent cells of the columns and the values the ids went with current and clear their marks.
    bool WriteGroup(K700Command& message, std::span<const int> ids, std::span<const int> columns = {});
    // The reader's steps: the request (without a body unless requestSize says otherwise), a reply
    // of exactly replyLength bytes that echoes the opcode, and the store step with it.
    bool ReadGroup(K700Opcode opcode, size_t replyLength, bool (K700ReceiverBase::*store)(std::span<const uint8_t>),
                   size_t requestSize = K700Command::kPlainSize);
    // Every cell of the columns takes the text a write sent for it (its staged text, or the free
    // text of a cell that held none).
    void CommitRows(std::span<const int> columns);

    K700Tables tables;  // under the values lock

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
    // The tries of an exchange whose answers echo the opcode `code` (its kind: answers are told
    // apart by their opcode echo): send puts one try's request on the socket (false: it did not go
    // out), then the first datagram within the wait that accepts takes is the answer (AwaitAnswer),
    // its length in length (else -1). A try that gives way leaves its answer on its way: the next
    // datagram that accepts takes.
    ExchangeResult OpcodeExchange(net::UdpSocket& socket, uint16_t code, std::chrono::milliseconds wait,
                                  std::span<uint8_t> buffer, const std::function<bool()>& send,
                                  const AnswerTest& accepts, long& length);
    // The write messages of the RF and network settings from the pending values, unsigned; nothing
    // for a value that does not fit its field.
    std::optional<K700Command> RfSettingsMessage();
    std::optional<K700Command> NetworkSettingsMessage();
    // The table messages from the staged cells, unsigned; nothing for a cell that does not fit.
    std::optional<K700Command> ContentMessage();
    std::optional<K700Command> IpRemapMessage(bool extended);
    std::optional<K700Command> FixedKeyMessage();
    bool WriteIpRemapGroup(bool extended);
    bool StoreIpRemapGroup(std::span<const uint8_t> reply, bool extended);
    // One section of the program guide into reply; nothing stored.
    bool QueryGuideSection(uint16_t section, std::span<uint8_t> reply);

    size_t statusLength_ = 0;  // bytes of the last report in the status buffer; under the values lock
};
