/*
 * Turns a status broadcast into a listed receiver that takes no commands. The constructor sets up
 * the attribute words and value objects, then FillIdentityFromReply checks the type code and MAC
 * and stores the identity under the values lock. Settings can be staged and reset locally, but the
 * command, table and CAM slots answer with fixed failures or empty results. The per-model
 * differences come from the LegacyModel constants copied into model_.
 */
#include "selfcontained/LegacyReceiver.h"

#include <algorithm>

#include "core/ReportFields.h"

namespace {

// The settings an older receiver holds; a reset gives the addresses "0.0.0.0", not "0".
constexpr int kAddressIds[] = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP};

}  // namespace

LegacyStatusReceiver::LegacyStatusReceiver(const LegacyModel& model, std::span<const uint8_t> datagram)
    : model_(model)
{
    // The attribute words and value objects must exist before the identity is stored in them. The
    // qualified calls spell out that these versions run during construction.
    LegacyStatusReceiver::InitParamAttributes();
    identified = LegacyStatusReceiver::FillIdentityFromReply(datagram);
}

LegacyStatusReceiver::~LegacyStatusReceiver() = default;

void LegacyStatusReceiver::InitParamAttributes()
{
    ClearAttributes();
    SetAttribute(DEVICE_TYPE, 0x1a13);
    for (int id : {DSP_VERSION, DSP_REVISION, RF_FIRMWARE_VERSION, SIZE_PID_LIST}) SetAttribute(id, 0x1013);
    SetAttribute(RECEIVER_MAC, 0x080b);
    SetAttribute(RECEIVER_IP, 0x480f);
    for (int id : {SUBNET_MASK, DEFAULT_GATEWAY_IP}) SetAttribute(id, 0x400f);
    SetAttribute(BROADCAST_STATUS_PORT, 0x4017);
    CreateParamValues();
}

bool LegacyStatusReceiver::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    // The size test comes first so that the index stays in range. A 33-byte datagram passes here
    // but fails at the MAC, which needs 48 + 6 = 54 bytes.
    if (reply.size() <= kTypeOffset || reply[kTypeOffset] != model_.typeCode) return false;
    // The MAC is read before the first store, so a rejected datagram leaves the earlier identity
    // whole.
    const std::string mac = IdentityFieldText(RECEIVER_MAC, reply);
    if (mac.empty()) return false;
    auto lock = LockValues();
    SetCurrentParam(DEVICE_TYPE, std::to_string(model_.model));
    SetCurrentParam(RECEIVER_MAC, mac);
    // The broadcast carries no versions: they become valid empty texts.
    for (int id : {DSP_VERSION, DSP_REVISION, RF_FIRMWARE_VERSION}) SetCurrentParam(id, IdentityFieldText(id, reply));
    SetCurrentParam(SIZE_PID_LIST, std::to_string(model_.pidRows));
    return true;
}

std::string LegacyStatusReceiver::IdentityFieldText(int id, std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    if (id != RECEIVER_MAC || !r.Holds(kMacOffset, 6)) return {};
    return r.Mac(kMacOffset);
}

std::string LegacyStatusReceiver::StatusFieldText(int id, const uint8_t* status, int)
{
    // With bytes 0x10 and 0x27 the value is 0x2710, which is 10000. The null test covers callers
    // that have no status yet.
    if (!model_.carrierText || id != CARRIER_FREQUENCY || !status) return {};
    // Bytes 0 and 1, the least significant first.
    return ReportText::Fixed(static_cast<double>(status[0] | status[1] << 8));
}

bool LegacyStatusReceiver::CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet)
{
    return IsOwnDatagram(senderIp, packet, model_.typeCode, false);
}

void LegacyStatusReceiver::ResetToDefaults(bool)
{
    {
        auto lock = LockValues();
        // Walks the whole id range and skips what the model lacks or holds read-only, so the
        // identity survives a reset.
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
            if (HasParam(id) && IsParamWritable(id))
                SetParam(id, std::ranges::find(kAddressIds, id) != std::end(kAddressIds) ? "0.0.0.0" : "0");
    }
    ResetTablesToDefaults();
}

// --- nothing is ever sent ----------------------------------------------------------------------

bool LegacyStatusReceiver::CheckConnection(int) { return false; }
bool LegacyStatusReceiver::SetTableValue(int, int, const std::string&) { return false; }
// A shared empty value stands in for the missing row, as there is no table behind any id.
const ParamValue* LegacyStatusReceiver::GetTableValue(int, int, bool) { return EmptyValue(); }
bool LegacyStatusReceiver::ApplyConfig(int) { return false; }
bool LegacyStatusReceiver::Reboot() { return false; }
bool LegacyStatusReceiver::ReadConfiguration() { return false; }
bool LegacyStatusReceiver::ChangePassword(const std::string&, const std::array<uint8_t, 16>&) { return false; }
bool LegacyStatusReceiver::ReadCamInfo() { return false; }
bool LegacyStatusReceiver::EnterCamMenu() { return false; }
bool LegacyStatusReceiver::CloseMmi() { return false; }
bool LegacyStatusReceiver::ReadMmiObject() { return false; }
bool LegacyStatusReceiver::AnswerMmiMenu(int) { return false; }
bool LegacyStatusReceiver::AnswerMmiList(int) { return false; }
bool LegacyStatusReceiver::CancelMmiMenu() { return false; }
bool LegacyStatusReceiver::AnswerMmiEnquiry(const std::string&) { return false; }
// No rows are held, so the table hooks have nothing to do, though ResetToDefaults still calls the
// last of them.
void LegacyStatusReceiver::CreateTableValues() {}
void LegacyStatusReceiver::DiscardTableChanges() {}
void LegacyStatusReceiver::ResetTablesToDefaults() {}
int LegacyStatusReceiver::GetCommandPortCount() { return 0; }
uint16_t LegacyStatusReceiver::GetCommandPort(int, bool) { return 0; }
