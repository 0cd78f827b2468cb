/*
 * Logs a receiver in, then writes and reads its configuration group by group, with one ordered
 * step table for each direction. BuildWriteMessage supplies the bytes for a channel from the
 * staged values and tables, leaving channels it does not know to the base class. Readers pass
 * ReadGroup a function that stores the reply in the same parameters and tables. Those values are
 * shared, so code that touches them directly takes LockValues first.
 */
#include "families/ReceiverBase.h"

#include "core/CommandAuth.h"
#include "core/ReportFields.h"
#include "core/SecureWipe.h"
#include "families/SignedFamily.h"

// The same row count is given to the base here and to FillIdentity below, so the two have to
// change together.
ReceiverBase::ReceiverBase() : SignedCommandReceiver(kPidRows) {}

ReceiverBase::~ReceiverBase() = default;

bool ReceiverBase::FillIdentityFromReply(std::span<const uint8_t> reply)
{
    return family::FillIdentity(*this, reply, GetTypeCode(), GetModel(), kPidRows);
}

bool ReceiverBase::Login(const std::string& password)
{
    return ExchangeLoginCheck(FamilyAuthContext, password, kLoginLength, LoginPort());
}

namespace {

using Step = config::Step<ReceiverBase>;
using config::kAlways;

// Each row pairs a condition id with a writer, and kAlways marks the groups that do not depend on
// one. Row order is sending order, so a new group belongs above the network row.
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
    // The watchdog is the one group that can be applied alone. A model without it reports success
    // and sends nothing, while any other nonzero id is refused.
    if (id == CAM_WATCHDOG_INTERVAL) return !HasParam(CAM_WATCHDOG_INTERVAL) || WriteCamWatchdog();
    if (id != 0) return false;
    return config::RunWriteSteps<ReceiverBase>(*this, kWriteSteps);
}

bool ReceiverBase::ReadConfiguration() { return config::RunReadSteps<ReceiverBase>(*this, kReadSteps); }

bool ReceiverBase::WritePidTable() { return WriteConfigGroup(config::kPidTableGroup); }
bool ReceiverBase::WriteIpRemap() { return WriteConfigGroup(config::kIpRemapGroup); }
bool ReceiverBase::WriteOutputEncryptionServer()
{
    // Noted before the write, because a committed group loses its dirty marks and the question
    // could no longer be answered afterwards.
    const bool portStaged = IsDirty(CS_SERVER_PORT);
    if (!WriteConfigGroup(config::kOutputEncryptionServerGroup)) return false;
    // The port went as a 16-bit word: the receiver now holds that word, whatever text was staged,
    // and the committed value (pending and current alike) is its decimal text.
    if (portStaged) {
        auto lock = LockValues();
        // The cast keeps the text unsigned: a short of -25536 becomes 40000, the word the receiver
        // holds.
        const std::string sent = std::to_string(static_cast<uint16_t>(GetParam(CS_SERVER_PORT, false)->AsShort()));
        SetCurrentParam(CS_SERVER_PORT, sent);
        if (ParamValue* pending = PendingValue(CS_SERVER_PORT)) pending->Set(sent);
    }
    return true;
}

bool ReceiverBase::WriteOutputEncryption()
{
    // With nothing staged the method ends before the key path is cleared below.
    if (!AnyDirty(config::kOutputEncryptionIds)) return true;
    // On failure the path and its mark stay, so the next apply can try the same key file again.
    if (!WriteConfigGroup(config::kOutputEncryptionGroup)) return false;
    // The key has been sent: its file's path is not kept.
    auto lock = LockValues();
    if (ParamValue* pending = PendingValue(CIPHER_SABER_KEY_FILE)) pending->Set("");
    SetCurrentParam(CIPHER_SABER_KEY_FILE, "");
    // The emptied path must not count as a staged change, so its mark goes too.
    MarkDirty(CIPHER_SABER_KEY_FILE, false);
    return true;
}

std::optional<config::Message> ReceiverBase::BuildWriteMessage(int channel)
{
    // Dispatched before the lock is taken, because this builder reads a file and takes the lock
    // itself only around the parts that need it.
    if (channel == CommandChannel::OutputEncryption) return BuildOutputEncryptionMessage();
    auto lock = LockValues();
    switch (channel) {
    case CommandChannel::Content: return config::PidTableMessage(*this, tables);
    case CommandChannel::IpRemap:
        // The enable word is IP_REMAP_ENABLE's 16-bit value.
        return config::IpRemapMessage(tables, static_cast<uint16_t>(GetParam(IP_REMAP_ENABLE, true)->AsShort()));
    case CommandChannel::OutputEncryptionServer: return config::OutputEncryptionServerMessage(*this);
    default: return SignedCommandReceiver::BuildWriteMessage(channel);
    }
}

// Works in three stages: copy the path under the lock, read the key file without it, then lock
// again to assemble the message. Values may change between the two locked parts, so the iterations
// are looked up only in the second.
std::optional<config::Message> ReceiverBase::BuildOutputEncryptionMessage()
{
    std::string path;
    {
        auto lock = LockValues();
        const ParamValue* pending = PendingValue(CIPHER_SABER_KEY_FILE);
        if (pending && pending->IsValid()) path = pending->Text();
    }
    std::array<uint8_t, config::kCipherKeySize> key{};
    // An empty path is no error: the message is then built with a null key. A named file that does
    // not read as Ok yields no message at all.
    if (!path.empty() && config::ReadKeyFile(path, key) != config::KeyFileResult::Ok) return std::nullopt;

    auto lock = LockValues();
    // Takes the staged count if there is one, otherwise the current one. An out-of-range count
    // such as 0 or 100 is staged as 1 before the message is built from this object's values.
    const ParamValue* iterations = GetParam(CIPHER_SABER_ITERATIONS, IsDirty(CIPHER_SABER_ITERATIONS));
    if (!config::IterationsInRange(iterations->AsLong())) SetParam(CIPHER_SABER_ITERATIONS, "1");
    config::Message message = config::OutputEncryptionMessage(*this, path.empty() ? nullptr : &key);
    // The local copy of the key is wiped as soon as the message has been built.
    SecureWipe(key.data(), key.size());
    return message;
}

bool ReceiverBase::ReadPidTable()
{
    return ReadGroup(config::kPidTableGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StorePidTable(*this, tables, reply); });
}

bool ReceiverBase::ReadIpRemap()
{
    return ReadGroup(config::kIpRemapGroup, config::kReadType, [this](std::span<const uint8_t> reply) {
        // The enable word at offset 2 goes to the current value as decimal text, and the rules
        // from the same reply go to the tables.
        SetCurrentParam(IP_REMAP_ENABLE, std::to_string(ReportFields(reply).U16(2)));
        config::StoreIpRemapRules(tables, reply);
    });
}

bool ReceiverBase::ReadOutputEncryption()
{
    // This group is requested with a read type of its own; the other readers here use kReadType.
    return ReadGroup(config::kOutputEncryptionGroup, config::kOutputEncryptionReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreOutputEncryption(*this, reply); });
}

bool ReceiverBase::ReadOutputEncryptionServer()
{
    return ReadGroup(config::kOutputEncryptionServerGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreOutputEncryptionServer(*this, reply); });
}
