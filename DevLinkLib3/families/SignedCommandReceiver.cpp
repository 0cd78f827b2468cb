/*
 * Implements what both lines of signed-command receivers share: table access, signed group writes
 * and reads, the network change, reboot and the reset to defaults. A write checks the dirty marks,
 * builds its message from the staged values, sends it signed, and commits the staged values as
 * current only after success. A read sends a request and stores the answer under the values lock.
 * Derived classes plug in through virtual methods, chiefly BuildWriteMessage for their own
 * channels and GetTypeCode for their model. Table rows and settings are guarded by the values
 * lock, and the network change also holds the socket lock.
 */
#include "families/SignedCommandReceiver.h"

#include <algorithm>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "core/SecureWipe.h"
#include "platform/net/UdpSocket.h"

namespace {

// The settings that hold an IPv4 address: a reset gives them "0.0.0.0", which every writer can
// send, where "0" is not an address.
constexpr int kAddressIds[] = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP, CS_SERVER_IP,
                               STREAM_DESTINATION_IP};

bool IsAddressSetting(int id) { return std::find(std::begin(kAddressIds), std::end(kAddressIds), id) != std::end(kAddressIds); }

}  // namespace

SignedCommandReceiver::SignedCommandReceiver(int pidRows) : tables(pidRows) {}

// The table rows and the port list go with their members.
SignedCommandReceiver::~SignedCommandReceiver() = default;

// Fallbacks for a class that is no concrete model. ReceiverK700N, for one, overrides them with
// 0x90 and R_K700N, and the sender check and the status request below pick up the overridden type
// code.
int SignedCommandReceiver::GetTypeCode() { return 0; }
int SignedCommandReceiver::GetModel() { return 1; }

int SignedCommandReceiver::GetCommandPortCount() { return ReceiverPortList::Count(); }

// The ports never change, so pending is of no account.
uint16_t SignedCommandReceiver::GetCommandPort(int channel, bool) { return commandPorts.Port(channel); }

bool SignedCommandReceiver::CheckConnection(int timeoutMs)
{
    // The report is dropped with this buffer; only whether one arrived counts.
    std::array<uint8_t, kStatusBufferSize> scratch{};
    return RequestStatus(scratch.data(), timeoutMs);
}

bool SignedCommandReceiver::CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet)
{
    return IsOwnDatagram(senderIp, packet, GetTypeCode(), true);
}

void SignedCommandReceiver::ForgetLogin() { family::ForgetLogin(); }

bool SignedCommandReceiver::ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key)
{
    return family::ChangePassword(*this, newPassword, key);
}

// These CAM and MMI defaults report failure and send nothing, so a class that does not override
// them answers false.
bool SignedCommandReceiver::ReadCamInfo() { return false; }
bool SignedCommandReceiver::EnterCamMenu() { return false; }
bool SignedCommandReceiver::CloseMmi() { return false; }
bool SignedCommandReceiver::ReadMmiObject() { return false; }
bool SignedCommandReceiver::AnswerMmiMenu(int) { return false; }
bool SignedCommandReceiver::AnswerMmiList(int) { return false; }
bool SignedCommandReceiver::CancelMmiMenu() { return false; }
bool SignedCommandReceiver::AnswerMmiEnquiry(const std::string&) { return false; }

void SignedCommandReceiver::CreateTableValues()
{
    auto lock = LockValues();
    tables.Create();
}

bool SignedCommandReceiver::SetTableValue(int id, int row, const std::string& value)
{
    auto lock = LockValues();
    const ReceiverTables::SetResult result = tables.Set(id, row, value);
    // Only a pending row needs sending. The mark is what makes WriteConfigGroup send the group,
    // and setting it under the same lock keeps the row and its mark in step for other holders of
    // that lock.
    if (result == ReceiverTables::SetResult::Pending) MarkDirty(id, true);
    return result != ReceiverTables::SetResult::Refused;
}

const ParamValue* SignedCommandReceiver::GetTableValue(int id, int row, bool pending)
{
    auto lock = LockValues();
    const ParamValue* value = tables.Get(id, row, pending);
    // Callers get EmptyValue() instead of null for an id without rows or a row outside its column.
    // Otherwise the pointer is to the row itself, not to a copy.
    return value ? value : EmptyValue();
}

void SignedCommandReceiver::DiscardTableChanges()
{
    auto lock = LockValues();
    tables.DiscardChanges();
}

void SignedCommandReceiver::ResetTablesToDefaults()
{
    auto lock = LockValues();
    tables.ResetToDefaults();
}

// --- signed group writes and reads ---------------------------------------------------------

int16_t SignedCommandReceiver::PendingShort(int id)
{
    auto lock = LockValues();
    return GetParam(id, true)->AsShort();
}

bool SignedCommandReceiver::WriteGroup(int channel, std::span<uint8_t> message, std::span<const int> ids,
                                       std::span<const int> columns, SentValue sentValue)
{
    // The exchange runs before this method takes the values lock, so waiting for the receiver does
    // not hold up users of the values. On failure neither commit below is reached, and the edits
    // stay staged for another try.
    if (!family::SendSigned(*this, channel, message)) return false;
    auto lock = LockValues();
    // Rows and plain settings of the group are committed under one lock, so no other holder of it
    // sees the group half committed.
    config::CommitRows(tables, columns);
    CommitStaged(ids, sentValue);
    return true;
}

bool SignedCommandReceiver::WriteConfigGroup(const config::Group& group)
{
    // A group without changes counts as written, so a caller can run through its write steps and
    // treat false as a real failure.
    if (!AnyDirty(group.ids)) return true;
    // This virtual call reaches the override of the derived class, which is how ReceiverBaseV2
    // adds its PID table and IP remap messages. No message means that a staged value cannot be
    // sent, and the edits stay as they are.
    std::optional<config::Message> message = BuildWriteMessage(group.channel);
    if (!message) return false;
    const bool written = WriteGroup(group.channel, *message, group.ids, group.columns,
                                    group.stagedOnlyWhenDirty ? SentValue::StagedIfDirty : SentValue::Staged);
    // The message can carry fixed keys, so it is wiped whether or not the write succeeded; the
    // result is kept aside until that is done.
    SecureWipe(message->data(), message->size());
    return written;
}

bool SignedCommandReceiver::ReadGroup(const config::Group& group, int type,
                                      const std::function<void(std::span<const uint8_t>)>& store)
{
    // The request is built from the same group description that gives the channel and reply
    // length, so the three cannot drift apart.
    config::Message request = config::ReadRequest(group, type);
    std::array<uint8_t, kStatusBufferSize> reply{};
    const bool answered = family::QuerySigned(*this, group.channel, request, reply, group.replyLength);
    if (answered) {
        // The lock is held around store, so the callbacks below write to the tables and settings
        // without taking it. They see exactly replyLength bytes, not the whole buffer: 64 for the
        // PID table group of ReceiverBaseV2.
        auto lock = LockValues();
        store(std::span<const uint8_t>(reply.data(), static_cast<size_t>(group.replyLength)));
    }
    // The fixed keys come back in plain.
    SecureWipe(reply.data(), reply.size());
    return answered;
}

// --- the configuration groups both lines send alike ------------------------------------------

bool SignedCommandReceiver::WriteCaPrograms() { return WriteConfigGroup(config::kCaProgramGroup); }
bool SignedCommandReceiver::WriteMiniPat() { return WriteConfigGroup(config::kMiniPatGroup); }
bool SignedCommandReceiver::WriteCamWatchdog() { return WriteConfigGroup(config::kCamWatchdogGroup); }
bool SignedCommandReceiver::WriteFixedKeys() { return WriteConfigGroup(config::kFixedKeyGroup); }

std::optional<config::Message> SignedCommandReceiver::BuildWriteMessage(int channel)
{
    // Held for the whole build, so a message cannot mix rows from before and after another
    // thread's edit.
    auto lock = LockValues();
    switch (channel) {
    case CommandChannel::CaPrograms: return config::CaProgramMessage(tables);
    case CommandChannel::MiniPat: return config::MiniPatMessage(tables);
    case CommandChannel::CamWatchdog: return config::CamWatchdogMessage(*this);
    case CommandChannel::FixedKeys: return config::FixedKeyMessage(tables);
    // A channel that neither this switch nor an override knows yields no message, which
    // WriteConfigGroup turns into false.
    default: return std::nullopt;
    }
}

bool SignedCommandReceiver::ReadMiniPat()
{
    return ReadGroup(config::kMiniPatGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreMiniPat(tables, reply); });
}

bool SignedCommandReceiver::ReadCaPrograms()
{
    return ReadGroup(config::kCaProgramGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreCaPrograms(tables, reply); });
}

bool SignedCommandReceiver::ReadCamWatchdog()
{
    return ReadGroup(config::kCamWatchdogGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreCamWatchdog(*this, reply); });
}

bool SignedCommandReceiver::ReadFixedKeys()
{
    return ReadGroup(config::kFixedKeyGroup, config::kReadType,
                     [this](std::span<const uint8_t> reply) { config::StoreFixedKeys(tables, reply); });
}

// --- what every family base sends alike ----------------------------------------------------

bool SignedCommandReceiver::RequestFamilyReport(uint8_t* buffer, int timeoutMs, int reportLength, int macOffset)
{
    // The family supplies the report length and MAC position of its layout, while the model
    // supplies the type code, which has to fit in one byte, as 0x90 does.
    return ExchangeStatusRequest(buffer, timeoutMs, reportLength, macOffset, static_cast<uint8_t>(GetTypeCode()));
}

void SignedCommandReceiver::PutRfSettingsHead(std::span<uint8_t> message, bool bit7, uint8_t byte5)
{
    auto lock = LockValues();
    config::PutRfSettingsHead(*this, message, bit7, byte5);
}

// WriteNetworkSettings passes this wait to FollowNetworkChange, so a change of the status timing
// also changes the search for a receiver that has moved.
int SignedCommandReceiver::ConnectionCheckWaitMs() const { return static_cast<int>(Timing().statusRequestWait.count()); }

std::optional<std::array<uint8_t, SignedCommandReceiver::kNetworkSettingsLength>> SignedCommandReceiver::NetworkSettingsBody()
{
    auto lock = LockValues();
    return config::NetworkSettingsBody(*this);
}

bool SignedCommandReceiver::WriteNetworkSettings()
{
    if (!AnyDirty(kNetworkIds)) return true;
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> message = NetworkSettingsBody();
    // Refused before the sockets are locked or anything is sent. The values lock taken inside
    // NetworkSettingsBody is already released here, so this method does not hold it while waiting
    // for the sockets.
    if (!message) return false;

    // The change is one unit on the sockets: the poll thread waits until the receiver has been
    // found again at its old or its new address.
    auto sockets = LockSockets();
    if (!family::SendSigned(*this, CommandChannel::NetworkSettings, *message)) return false;
    // The commit waits for this step: until the receiver is found, the current values keep the old
    // address and the staged ones the new. If it is not found, the call fails and the settings
    // stay staged.
    if (!FollowNetworkChange(ConnectionCheckWaitMs())) return false;
    CommitStaged(kNetworkIds);
    return true;
}

std::array<uint8_t, SignedCommandReceiver::kRebootLength> SignedCommandReceiver::RebootBody()
{
    // Bytes after the four of the guard word stay zero.
    std::array<uint8_t, kRebootLength> message{};
    const std::array<uint8_t, 4> guard = GetProtocolSettings().rebootGuardWord;
    std::copy(guard.begin(), guard.end(), message.begin());
    return message;
}

bool SignedCommandReceiver::SendReboot()
{
    // A model without the REBOOT parameter is refused before a message is built; the K700N lists
    // REBOOT among its attributes and passes.
    if (!HasParam(REBOOT)) return false;
    std::array<uint8_t, kRebootLength> message = RebootBody();
    return family::SendSigned(*this, CommandChannel::Reboot, message);
}

void SignedCommandReceiver::ResetSettingsToDefaults(bool withNetwork)
{
    {
        auto lock = LockValues();
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            if (!HasParam(id) || !IsParamWritable(id)) continue;
            // Without withNetwork, the settings that WriteNetworkSettings would send keep their
            // values.
            if (!withNetwork && std::find(kNetworkIds.begin(), kNetworkIds.end(), id) != kNetworkIds.end()) continue;
            if (id == CIPHER_SABER_KEY_FILE) {
                // No key file: an empty path, and no new key to report to the receiver.
                SetParam(id, "");
                // Comes after SetParam, so that no mark left by setting the path survives.
                MarkDirty(id, false);
                continue;
            }
            SetParam(id, IsAddressSetting(id) ? "0.0.0.0" : "0");
        }
    }
    // Called outside the block above because it takes the values lock itself.
    ResetTablesToDefaults();
}
