#include "families/ReceiverBase.h"

#include "core/SecureWipe.h"
#include "families/ReportFields.h"
#include "families/SignedFamily.h"

ReceiverBase::ReceiverBase() = default;

// The table rows and the port list go with their members.
ReceiverBase::~ReceiverBase() = default;

int ReceiverBase::GetTypeCode() { return 0; }
int ReceiverBase::GetModel() { return 1; }

int ReceiverBase::GetCommandPortCount() { return ReceiverPortList::Count(); }

// The ports never change, so pending is of no account.
uint16_t ReceiverBase::GetCommandPort(int channel, bool) { return commandPorts.Port(channel); }

bool ReceiverBase::CheckConnection(int timeoutMs)
{
    std::array<uint8_t, kStatusBufferSize> scratch{};
    return RequestStatus(scratch.data(), timeoutMs);
}

bool ReceiverBase::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    return family::FillIdentity(*this, reply, GetTypeCode(), GetModel(), kPidRows);
}

bool ReceiverBase::CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet)
{
    return family::CheckSender(*this, senderIp, packet, GetTypeCode());
}

bool ReceiverBase::Login(const std::string& password)
{
    return family::LoginCheck(*this, password, kLoginLength, loginPort_);
}

bool ReceiverBase::ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key)
{
    return family::ChangePassword(*this, newPassword, key);
}

void ReceiverBase::CreateTableValues()
{
    auto lock = LockValues();
    tables.Create();
}

bool ReceiverBase::SetTableValue(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    const ReceiverTables::SetResult result = tables.Set(id, row, value);
    if (result == ReceiverTables::SetResult::Pending) MarkDirty(id, true);
    return result != ReceiverTables::SetResult::Refused;
}

const ParamValue* ReceiverBase::GetTableValue(int id, int row, bool pending)
{
    auto lock = LockValues();
    const ParamValue* value = tables.Get(id, row, pending);
    return value ? value : EmptyValue();
}

void ReceiverBase::DiscardTableChanges()
{
    auto lock = LockValues();
    tables.DiscardChanges();
}

void ReceiverBase::ResetTablesToDefaults()
{
    auto lock = LockValues();
    tables.ResetToDefaults();
}

namespace {

// A step of ApplyConfig or ReadConfiguration: it runs when the model supports the id (always for
// kAlways).
constexpr int kAlways = -1;
struct Step {
    int condition;
    bool (ReceiverBase::*run)();
};

constexpr Step kWriteSteps[] = {
    {kAlways, &ReceiverBase::WritePidTable},
    {SIZE_CA_PROGRAM_LIST, &ReceiverBase::WriteCaPrograms},
    {SIZE_MINI_PAT_LIST, &ReceiverBase::WriteMiniPat},
    {kAlways, &ReceiverBase::WriteRfConfig},
    {CAM_WATCHDOG_INTERVAL, &ReceiverBase::WriteCamWatchdog},
    {SIZE_FIXED_KEY_LIST, &ReceiverBase::WriteFixedKeys},
    {SIZE_IP_REMAP_LIST, &ReceiverBase::WriteIpRemap},
    {CIPHER_SABER_ITERATIONS, &ReceiverBase::WriteOutputEncryption},
    {CS_SERVER_IP, &ReceiverBase::WriteOutputEncryptionServer},
    {kAlways, &ReceiverBase::WriteNetworkConfig},  // always the last: it may move the receiver
};

// The CAM watchdog is read under the CA program condition: every model has both or neither.
constexpr Step kReadSteps[] = {
    {kAlways, &ReceiverBase::ReadPidTable},
    {SIZE_MINI_PAT_LIST, &ReceiverBase::ReadMiniPat},
    {SIZE_CA_PROGRAM_LIST, &ReceiverBase::ReadCaPrograms},
    {SIZE_CA_PROGRAM_LIST, &ReceiverBase::ReadCamWatchdog},
    {SIZE_FIXED_KEY_LIST, &ReceiverBase::ReadFixedKeys},
    {SIZE_IP_REMAP_LIST, &ReceiverBase::ReadIpRemap},
    {CIPHER_SABER_ITERATIONS, &ReceiverBase::ReadOutputEncryption},
    {CS_SERVER_IP, &ReceiverBase::ReadOutputEncryptionServer},
};

}  // namespace

bool ReceiverBase::ApplyConfig(int id)
{
    if (id == CAM_WATCHDOG_INTERVAL) return !HasParam(CAM_WATCHDOG_INTERVAL) || WriteCamWatchdog();
    if (id != 0) return false;
    for (const Step& step : kWriteSteps) {
        if (step.condition != kAlways && !HasParam(step.condition)) continue;
        if (!(this->*step.run)()) return false;
    }
    return true;
}

bool ReceiverBase::ReadConfiguration()
{
    bool allRead = true;
    for (const Step& step : kReadSteps) {
        if (step.condition != kAlways && !HasParam(step.condition)) continue;
        allRead = (this->*step.run)() && allRead;
    }
    return allRead;
}

bool ReceiverBase::WriteGroup(int channel, std::span<uint8_t> message, std::span<const int> ids,
                              std::span<const int> columns)
{
    if (!family::SendSigned(*this, channel, message)) return false;
    auto lock = LockValues();
    config::CommitRows(tables, columns);
    CommitStaged(ids);
    return true;
}

bool ReceiverBase::WriteConfigGroup(const config::Group& group)
{
    if (!AnyDirty(group.ids)) return true;
    std::optional<config::Message> message = BuildWriteMessage(group.channel);
    if (!message) return false;
    const bool written = WriteGroup(group.channel, *message, group.ids, group.columns);
    SecureWipe(message->data(), message->size());
    return written;
}

bool ReceiverBase::WritePidTable() { return WriteConfigGroup(config::kPidTableGroup); }
bool ReceiverBase::WriteCaPrograms() { return WriteConfigGroup(config::kCaProgramGroup); }
bool ReceiverBase::WriteMiniPat() { return WriteConfigGroup(config::kMiniPatGroup); }
bool ReceiverBase::WriteCamWatchdog() { return WriteConfigGroup(config::kCamWatchdogGroup); }
bool ReceiverBase::WriteFixedKeys() { return WriteConfigGroup(config::kFixedKeyGroup); }
bool ReceiverBase::WriteIpRemap() { return WriteConfigGroup(config::kIpRemapGroup); }
bool ReceiverBase::WriteOutputEncryptionServer() { return WriteConfigGroup(config::kOutputEncryptionServerGroup); }

bool ReceiverBase::WriteOutputEncryption()
{
    if (!AnyDirty(config::kOutputEncryptionIds)) return true;
    if (!WriteConfigGroup(config::kOutputEncryptionGroup)) return false;
    // The key has been sent: its file's path is not kept.
    auto lock = LockValues();
    if (ParamValue* pending = PendingValue(CIPHER_SABER_KEY_FILE)) pending->Set("");
    SetCurrentParam(CIPHER_SABER_KEY_FILE, "");
    MarkDirty(CIPHER_SABER_KEY_FILE, false);
    return true;
}

std::optional<config::Message> ReceiverBase::BuildWriteMessage(int channel)
{
    if (channel == CommandChannel::OutputEncryption) return BuildOutputEncryptionMessage();
    auto lock = LockValues();
    switch (channel) {
    case CommandChannel::Content: return config::PidTableMessage(*this, tables);
    case CommandChannel::CaPrograms: return config::CaProgramMessage(tables);
    case CommandChannel::MiniPat: return config::MiniPatMessage(tables);
    case CommandChannel::CamWatchdog: return config::CamWatchdogMessage(*this);
    case CommandChannel::FixedKeys: return config::FixedKeyMessage(tables);
    case CommandChannel::IpRemap:
        return config::IpRemapMessage(tables, static_cast<uint16_t>(GetParam(IP_REMAP_ENABLE, true)->AsShort()));
    case CommandChannel::OutputEncryptionServer: return config::OutputEncryptionServerMessage(*this);
    default: return std::nullopt;
    }
}

std::optional<config::Message> ReceiverBase::BuildOutputEncryptionMessage()
{
    std::string path;
    {
        auto lock = LockValues();
        const ParamValue* pending = PendingValue(CIPHER_SABER_KEY_FILE);
        if (pending && pending->IsValid()) path = pending->Text();
    }
    std::array<uint8_t, config::kCipherKeySize> key{};
    if (!path.empty() && config::ReadKeyFile(path, key) != config::KeyFileResult::Ok) return std::nullopt;

    auto lock = LockValues();
    const ParamValue* iterations = GetParam(CIPHER_SABER_ITERATIONS, IsDirty(CIPHER_SABER_ITERATIONS));
    if (!config::IterationsInRange(iterations->AsLong())) SetParam(CIPHER_SABER_ITERATIONS, "1");
    config::Message message = config::OutputEncryptionMessage(*this, path.empty() ? nullptr : &key);
    SecureWipe(key.data(), key.size());
    return message;
}

bool ReceiverBase::ReadGroup(const config::Group& group, int type,
                             const std::function<void(std::span<const uint8_t>)>& store)
{
    config::Message request = config::ReadRequest(group, type);
    std::array<uint8_t, kStatusBufferSize> reply{};
    const bool answered = family::QuerySigned(*this, group.channel, request, reply, group.replyLength);
    if (answered) {
        auto lock = LockValues();
        store(std::span<const uint8_t>(reply.data(), static_cast<size_t>(group.replyLength)));
    }
    // The fixed keys come back in plain.
    SecureWipe(reply.data(), reply.size());
    return answered;
}

bool ReceiverBase::ReadPidTable()
{
    return ReadGroup(config::kPidTableGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StorePidTable(*this, tables, reply); });
}

bool ReceiverBase::ReadMiniPat()
{
    return ReadGroup(config::kMiniPatGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreMiniPat(tables, reply); });
}

bool ReceiverBase::ReadCaPrograms()
{
    return ReadGroup(config::kCaProgramGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreCaPrograms(tables, reply); });
}

bool ReceiverBase::ReadCamWatchdog()
{
    return ReadGroup(config::kCamWatchdogGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreCamWatchdog(*this, reply); });
}

bool ReceiverBase::ReadFixedKeys()
{
    return ReadGroup(config::kFixedKeyGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreFixedKeys(tables, reply); });
}

bool ReceiverBase::ReadIpRemap()
{
    return ReadGroup(config::kIpRemapGroup, config::kReadType, [this](std::span<const uint8_t> reply) {
        SetCurrentParam(IP_REMAP_ENABLE, std::to_string(ReportFields(reply).U16(2)));
        config::StoreIpRemapRules(tables, reply);
    });
}

bool ReceiverBase::ReadOutputEncryption()
{
    return ReadGroup(config::kOutputEncryptionGroup, config::kOutputEncryptionReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreOutputEncryption(*this, reply); });
}

bool ReceiverBase::ReadOutputEncryptionServer()
{
    return ReadGroup(config::kOutputEncryptionServerGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreOutputEncryptionServer(*this, reply); });
}
