#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/CommandChannel.h"
#include "core/ReceiverDevice.h"
#include "selfcontained/K500VTables.h"
#include "selfcontained/K500VTraits.h"

// What the K500V and the K500VCA do alike, which is everything but their traits (type code,
// model, signing context, CAM_STATUS, the packets-out total and the reading of the frequency
// word): the 19 command ports, the 128-byte login check on port 39315, the status request for
// the 136-byte report, identity and status texts, the tables and the reset to defaults.
//
// The configuration messages, program information and guide, password change and reboot are not
// built yet: ApplyConfig, ReadConfiguration, ChangePassword and Reboot answer false and send
// nothing, as do the eight CAM operations (neither model has a CAM menu).
class K500VTwin : public ReceiverDevice {
public:
    static constexpr int kLoginLength = 128;
    static constexpr int kReportLength = 136;

    // The network settings, which a reset to defaults keeps unless asked to reset them too.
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
    bool ApplyConfig(int id) override;                                                        // 17
    void ResetToDefaults(bool withNetwork) override;                                          // 20
    bool Reboot() override;                                                                   // 21
    bool ReadConfiguration() override;                                                        // 27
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

protected:
    // Builds the object in this order: the port list, the attribute words and value objects, the
    // identity from the datagram (left unset, and the object not Identified(), when the datagram
    // does not identify it), the tables.
    K500VTwin(const K500VTraits& traits, std::span<const uint8_t> datagram);

    ReceiverPortList commandPorts;
    K500VTables tables;  // guarded by the values lock

private:
    const K500VTraits traits_;
};
