#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/ReceiverDevice.h"
#include "families/CommandChannel.h"
#include "families/ConfigMessages.h"
#include "families/ReceiverTables.h"
#include "families/SignedFamily.h"

// The common base of the receivers that take signed commands on the 19 fixed UDP ports of
// the ReceiverPortList: the K500 and K40 plus families. It adds the port list, the identity
// taken from a status report, the sender check of status datagrams, the connection check,
// the login, the configuration tables, their write and read messages and the password change.
//
// ApplyConfig(0) writes every staged group in a fixed order, the network group last; each group
// is sent only when one of its ids carries a dirty mark and is committed on the receiver's echo.
// The first group that is not echoed ends the apply with false: the groups before it stay
// committed, it and the later ones keep their pending values and marks.
//
// The login fills FamilyAuthContext, under which every later command of these families is
// signed; family::ForgetLogin (families/SignedFamily.h) wipes it when the console closes the
// selected receiver. A model class constructs, fills its attribute words, then calls
// FillIdentityFromReply and CreateTableValues.
class ReceiverBase : public ReceiverDevice {
public:
    static constexpr int kPidRows = 32;
    static constexpr int kLoginLength = 248;

    ReceiverBase();
    ~ReceiverBase() override;

    // --- slots of ReceiverDevice --------------------------------------------------------
    bool CheckConnection(int timeoutMs) override;                                      // 1
    bool Login(const std::string& password) override;                                  // 2
    bool SetTableValue(int id, int row, const std::string& value) override;            // 12
    const ParamValue* GetTableValue(int id, int row, bool pending) override;           // 14
    bool ApplyConfig(int id) override;                                                 // 17
    bool ReadConfiguration() override;                                                 // 27
    // key: the password-change key of the protocol settings (GetProtocolSettings()).
    bool ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key) override;  // 31
    bool RequestStatus(uint8_t* buffer, int timeoutMs) override = 0;                   // 40
    bool FillIdentityFromReply(std::span<const uint8_t> reply) override;               // 43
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

    // --- configuration writers, in the order of ApplyConfig (RF after the mini PAT) ----------
    // Each answers true when nothing of its group was dirty or the receiver echoed the message
    // (the group is then committed), false otherwise (nothing committed).
    bool WritePidTable();
    bool WriteCaPrograms();
    bool WriteMiniPat();
    bool WriteCamWatchdog();
    bool WriteFixedKeys();
    bool WriteIpRemap();
    // Also false, and nothing sent, when the staged key file cannot be read or fails its digest.
    // Once the key has been sent the key-file path is forgotten (pending and current empty).
    bool WriteOutputEncryption();
    bool WriteOutputEncryptionServer();

    // --- configuration readers, in the order of ReadConfiguration ------------------------------
    // Each answers true when a reply of the expected length came and was stored; false leaves
    // the group as it was.
    bool ReadPidTable();
    bool ReadMiniPat();
    bool ReadCaPrograms();
    bool ReadCamWatchdog();
    bool ReadFixedKeys();
    bool ReadIpRemap();
    bool ReadOutputEncryption();
    bool ReadOutputEncryptionServer();

    // The write message of a configuration group's channel as its writer sends it, nonce and tag
    // still zero: the PID table, CA programs, mini PAT, CAM watchdog, fixed keys (enciphered), IP
    // remap, output encryption and its server. Nothing for any other channel, or when the staged
    // output-encryption key file cannot be used. Iterations outside 1 to 99 are staged as "1", as
    // the writer does.
    std::optional<config::Message> BuildWriteMessage(int channel);

    // The remote port of the login check, 6519 by default.
    void SetLoginPort(uint16_t port) { loginPort_ = port; }

protected:
    // Signs and sends a group's message; on the echo the rows of its columns and its staged ids
    // become current and the ids' dirty marks clear (CommitStaged).
    bool WriteGroup(int channel, std::span<uint8_t> message, std::span<const int> ids,
                    std::span<const int> columns = {});

    ReceiverPortList commandPorts;  // the K40 plus base stores ReceiverPortList::K40Plus()
    ReceiverTables tables{kPidRows};  // guarded by the values lock

private:
    bool WriteConfigGroup(const config::Group& group);
    bool ReadGroup(const config::Group& group, int type, const std::function<void(std::span<const uint8_t>)>& store);
    std::optional<config::Message> BuildOutputEncryptionMessage();

    uint16_t loginPort_ = family::kLoginPort;
};
