#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/ReceiverDevice.h"
#include "families/CommandChannel.h"
#include "families/ReceiverTables.h"
#include "families/SignedFamily.h"

// The common base of the receivers that take signed commands on the 19 fixed UDP ports of
// the ReceiverPortList: the K500 and K40 plus families. It adds the port list, the identity
// taken from a status report, the sender check of status datagrams, the connection check,
// the login, the configuration tables and the password change.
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

    // The remote port of the login check, 6519 by default.
    void SetLoginPort(uint16_t port) { loginPort_ = port; }

protected:
    ReceiverPortList commandPorts;  // the K40 plus base stores ReceiverPortList::K40Plus()
    ReceiverTables tables{kPidRows};  // guarded by the values lock

private:
    uint16_t loginPort_ = family::kLoginPort;
};
