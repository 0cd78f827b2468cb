#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/ReceiverDevice.h"
#include "core/ReceiverModel.h"

// What tells the older models apart: the model number, the type code at byte 32 of their status
// broadcast, the size of their PID list, and whether bytes 0-1 of the broadcast carry a carrier
// frequency.
struct LegacyModel {
    int model;
    uint8_t typeCode;
    int pidRows;
    bool carrierText;
};

// An older receiver that only broadcasts its status: it is recognised by the type code and MAC of
// a status broadcast (MAC at bytes 48-53) and listed, never driven. It has no command ports and
// sends nothing: its login answers true, every command false. Its settings are only held, so that a
// configuration file can be loaded into it without effect.
class LegacyStatusReceiver : public ReceiverDevice {
public:
    static constexpr size_t kTypeOffset = 32;
    static constexpr size_t kMacOffset = 48;

    ~LegacyStatusReceiver() override;

    const LegacyModel& Constants() const { return model_; }

    // --- slots of ReceiverDevice --------------------------------------------------------
    bool CheckConnection(int timeoutMs) override;
    bool SetTableValue(int id, int row, const std::string& value) override;
    const ParamValue* GetTableValue(int id, int row, bool pending) override;
    bool ApplyConfig(int id) override;
    // Every setting is staged at its default, the network's too whatever withNetwork says.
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
    void InitParamAttributes() override;
    // False, and nothing changes, for another model's datagram or one too short to hold the MAC.
    bool FillIdentityFromReply(std::span<const uint8_t> reply) override;
    void CreateTableValues() override;
    void DiscardTableChanges() override;
    void ResetTablesToDefaults() override;
    // Only from the current address: these receivers never move.
    bool CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet) override;
    std::string IdentityFieldText(int id, std::span<const uint8_t> reply) override;
    // CARRIER_FREQUENCY for the models that carry it; no model supports that id, so a status
    // broadcast adds no value.
    std::string StatusFieldText(int id, const uint8_t* status, int row) override;
    int GetCommandPortCount() override;
    uint16_t GetCommandPort(int channel, bool pending) override;

protected:
    LegacyStatusReceiver(const LegacyModel& model, std::span<const uint8_t> datagram);

private:
    LegacyModel model_;
};

// One older model over its constants.
template <int ModelNumber, uint8_t TypeCode, int PidRows, bool CarrierText>
class LegacyReceiver final : public LegacyStatusReceiver {
public:
    static constexpr LegacyModel kModel{ModelNumber, TypeCode, PidRows, CarrierText};

    // A complete receiver from its status broadcast: attribute words and identity. One that
    // identifies no receiver of this model leaves the object not Identified(); the factory
    // (ConstructorOf) drops it.
    explicit LegacyReceiver(std::span<const uint8_t> datagram) : LegacyStatusReceiver(kModel, datagram) {}
};

using ReceiverM40V = LegacyReceiver<R_M40V, 0x44, 32, false>;
using ReceiverM40 = LegacyReceiver<R_M40, 0x43, 16, false>;
using ReceiverK40V = LegacyReceiver<R_K40V, 0x34, 32, true>;
using ReceiverK40_V3 = LegacyReceiver<R_K40_V3, 0x33, 16, true>;
using ReceiverK40_V2_1 = LegacyReceiver<R_K40_V2_1, 0x32, 32, false>;
