// The K40J's configuration: the content, RF and network writes, the PID table read, the reset to
// defaults, the password change and the reboot.
#include <algorithm>
#include <charconv>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "core/SecureWipe.h"
#include "platform/net/UdpSocket.h"
#include "selfcontained/ReceiverK40J.h"

namespace {

constexpr uint8_t kReadType = 1;
constexpr uint8_t kWriteType = 2;
// All 13 PID bits set, the same value as kPidMask. It is both the highest number accepted and the
// mark of an empty row.
constexpr int kEmptyPid = 8191;
constexpr uint16_t kMpeMark = 0x2000;  // bit 13 of a PID word: the PID is forwarded
constexpr uint16_t kPidMask = 0x1fff;
// The words follow the 2-byte type word: 16 of them fill bytes 2 to 33, and the rest of the 56
// bytes stays zero until signing.
constexpr size_t kPidWordsOffset = 2;
constexpr uint8_t kRfFixedByte = 8;  // byte 5 of the RF settings message

// The settings that hold an IPv4 address: a reset gives them "0.0.0.0", which the network write
// can carry, where "0" is not an address.
constexpr int kAddressIds[] = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP};

// Writes the low 16 bits, most significant byte first. A negative value goes out in two's
// complement, -100 as ff 9c, and higher bits are dropped, so the caller must keep to the range.
// The two bytes at offset must lie inside the message.
void Put16(std::span<uint8_t> message, size_t offset, int value)
{
    message[offset] = static_cast<uint8_t>((value >> 8) & 0xff);
    message[offset + 1] = static_cast<uint8_t>(value & 0xff);
}

// The PID a row's text holds: a decimal number 0 to 8191, else nothing.
std::optional<int> PidOf(const std::string& text)
{
    int pid = 0;
    // The end must be the end of the text, so "12a" and "100 " are refused, as is a leading space
    // or plus sign. "-1" parses but fails the range test, and a number too large for an int comes
    // back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || pid < 0 || pid > kEmptyPid)
        return std::nullopt;
    return pid;
}

}  // namespace

bool ReceiverK40J::ApplyConfig(int id)
{
    // Id 0 stands for the whole configuration; a single setting cannot be applied on its own.
    if (id != 0) return false;
    // Stops at the first group that fails. Groups already written stay committed, and a repeated
    // call skips those no longer marked changed. The network goes last because it may move the
    // receiver to another address.
    return WriteContent() && WriteRfSettings() && WriteNetworkSettings();
}

bool ReceiverK40J::ReadConfiguration() { return ReadContent(); }

bool ReceiverK40J::SendSigned(int channel, std::span<uint8_t> message)
{
    // Signs in place, so the caller's buffer holds the nonce and tag afterwards. A message that
    // cannot be signed is not sent.
    if (!SignCommandMessage(FamilyAuthContext.Get(), message.data(), message.size())) return false;
    return SendCommand(channel, message.data(), static_cast<int>(message.size()));
}

int ReceiverK40J::ConnectionCheckWaitMs() const { return static_cast<int>(Timing().statusRequestWait.count()); }

// --- content ------------------------------------------------------------------------------------

std::array<int, ReceiverK40J::kPidRows> ReceiverK40J::PidsToSend()
{
    // Held over all 16 rows, so the list is one consistent state, and so that the pointers from
    // GetTableValue stay good while their texts are read.
    auto lock = LockValues();
    std::array<int, kPidRows> pids{};
    // The fallback to the current row depends on validity, not on content: a staged "abc" over a
    // current "100" gives 8191, not 100.
    for (int row = 0; row < kPidRows; ++row)
        pids[static_cast<size_t>(row)] = PidOf(GetTableValue(PID, row, true)->Text()).value_or(kEmptyPid);
    return pids;
}

std::array<uint8_t, ReceiverK40J::kContentLength> ReceiverK40J::ContentMessage()
{
    std::array<uint8_t, kContentLength> message{};
    message[1] = kWriteType;
    const std::array<int, kPidRows> pids = PidsToSend();
    // PID 100 is 0x0064 and goes out as 0x2064 with the forwarding bit. An empty row goes out as
    // 0x1fff, with that bit clear.
    for (size_t row = 0; row < pids.size(); ++row)
        Put16(message, kPidWordsOffset + 2 * row, pids[row] == kEmptyPid ? kPidMask : (pids[row] | kMpeMark));
    return message;
}

bool ReceiverK40J::WriteContent()
{
    // An unchanged table counts as success, which lets ApplyConfig go on to the next group.
    if (!IsDirty(PID)) return true;
    const std::array<int, kPidRows> pids = PidsToSend();
    std::array<uint8_t, kContentLength> message = ContentMessage();
    if (!SendSigned(CommandChannel::Content, message)) return false;
    auto lock = LockValues();
    // Every row takes the PID that went out, current and staged alike.
    for (size_t row = 0; row < pids.size(); ++row) {
        // The number replaces the text, so a staged "9000", which is sent as an empty row, reads
        // "8191" from here on.
        pidValues->current[row].Set(std::to_string(pids[row]));
        pidValues->pending[row].Set(std::to_string(pids[row]));
    }
    MarkDirty(PID, false);
    return true;
}

bool ReceiverK40J::ReadContent()
{
    // The same 24-byte read that the login sends, here signed under the context that the login
    // left.
    std::array<uint8_t, kLoginLength> request{};
    request[1] = kReadType;
    std::array<uint8_t, kContentLength> reply{};
    if (!SignCommandMessage(FamilyAuthContext.Get(), request.data(), request.size())) return false;
    // The reply goes to a local buffer first, so a failed query leaves the rows untouched.
    if (!QueryCommand(CommandChannel::Content, request.data(), reply.data(), static_cast<int>(request.size()),
                      static_cast<int>(reply.size())))
        return false;
    return StoreContent(reply);
}

bool ReceiverK40J::StoreContent(std::span<const uint8_t> reply)
{
    // The exact length keeps the reads below in range: the last row uses bytes 32 and 33.
    if (reply.size() != kContentLength) return false;
    auto lock = LockValues();
    if (!pidValues) return false;
    for (size_t row = 0; row < kPidRows; ++row) {
        const size_t at = kPidWordsOffset + 2 * row;
        // The mask strips the forwarding bit: 0x2064 gives 100, while 0x1fff gives 8191, an empty
        // row.
        const int pid = ((reply[at] << 8) | reply[at + 1]) & kPidMask;
        // Both sets take the value, so a read overwrites staged rows that were not yet written.
        pidValues->current[row].Set(std::to_string(pid));
        pidValues->pending[row].Set(std::to_string(pid));
    }
    return true;
}

// --- RF settings ----------------------------------------------------------------------------------

std::array<uint8_t, ReceiverK40J::kRfSettingsLength> ReceiverK40J::RfSettingsMessage()
{
    // All fields are read under one lock, so the message cannot mix settings from before and after
    // another thread's change.
    auto lock = LockValues();
    auto pending = [&](int id) { return GetParam(id, true)->AsShort(); };
    std::array<uint8_t, kRfSettingsLength> message{};
    Put16(message, 0, pending(SYMBOL_RATE));
    // Sent in tenths: 1200 becomes 12000, bytes 2e e0. The largest setting that still fits 16 bits
    // after the scaling is 6553.
    Put16(message, 2, pending(LBAND_FREQUENCY) * 10);
    unsigned lnb = 0;
    // The position in this list is the bit number in byte 4, so its order is part of the message
    // layout and differs from that of K40JRfIds. LNB_POWER and BAND alone give bits 0 and 2, the
    // value 5.
    const int lnbBits[] = {LNB_POWER, POLARITY, BAND, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH};
    for (size_t bit = 0; bit < std::size(lnbBits); ++bit)
        if (pending(lnbBits[bit]) != 0) lnb |= 1u << bit;
    message[4] = static_cast<uint8_t>(lnb);
    message[5] = kRfFixedByte;
    const int lo = pending(LO_FREQUENCY);
    // The sign carries CARRIER_OVER_LO: an LO_FREQUENCY of 5150 goes out as 14 1e when it is set
    // and as eb e2 when it is not.
    Put16(message, 6, GetParam(CARRIER_OVER_LO, true)->AsBool() ? lo : -lo);
    return message;
}

bool ReceiverK40J::WriteRfSettings()
{
    // One changed setting sends the whole group, as the message has room for all of them and no
    // way to leave one out.
    if (!AnyDirty(K40JRfIds)) return true;
    std::array<uint8_t, kRfSettingsLength> message = RfSettingsMessage();
    if (!SendSigned(CommandChannel::RfSettings, message)) return false;
    CommitStaged(K40JRfIds);
    return true;
}

// --- network settings -----------------------------------------------------------------------------

std::optional<std::array<uint8_t, ReceiverK40J::kNetworkSettingsLength>> ReceiverK40J::NetworkSettingsMessage()
{
    auto lock = LockValues();
    std::array<uint8_t, kNetworkSettingsLength> message{};
    struct AddressField {
        int id;
        size_t offset;
    };
    // The offsets are the message layout: the gap at 12 and 13 belongs to the unicast port,
    // written below.
    for (const AddressField field : {AddressField{RECEIVER_IP, 0}, AddressField{SUBNET_MASK, 4},
                                     AddressField{DEFAULT_GATEWAY_IP, 8}, AddressField{UNICAST_STATUS_IP, 14}}) {
        const ParamValue* value = GetParam(field.id, true);
        const std::optional<uint32_t> address = value->IsValid() ? net::ParseIPv4(value->Text()) : std::nullopt;
        if (!address) return std::nullopt;
        // A receiver sent to no address or to every address could not be reached again.
        if (field.id == RECEIVER_IP && (*address == net::kAnyAddress || *address == net::kBroadcastAddress))
            return std::nullopt;
        // Most significant byte first: 0xc0a8010a is stored as c0 a8 01 0a.
        for (size_t b = 0; b < 4; ++b) message[field.offset + b] = static_cast<uint8_t>(*address >> (24 - 8 * b));
    }
    Put16(message, 12, GetParam(UNICAST_STATUS_PORT, true)->AsShort());
    Put16(message, 18, GetParam(BROADCAST_STATUS_PORT, true)->AsShort());
    Put16(message, 20, GetParam(IGMP_ENABLE, true)->AsShort() != 0 ? 1 : 0);
    return message;
}

bool ReceiverK40J::WriteNetworkSettings()
{
    if (!AnyDirty(K40JNetworkIds)) return true;
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> message = NetworkSettingsMessage();
    // Refused before the sockets are locked, so a bad address does not hold up the poll thread.
    if (!message) return false;

    // The change is one unit on the sockets: the poll thread waits until the receiver has been
    // found again at its old or its new address.
    auto sockets = LockSockets();
    if (!SendSigned(CommandChannel::NetworkSettings, *message)) return false;
    // The echo alone is not enough: if the receiver answers at neither address, the settings stay
    // staged and are not committed.
    if (!FollowNetworkChange(ConnectionCheckWaitMs())) return false;
    CommitStaged(K40JNetworkIds);
    return true;
}

// --- defaults, password, reboot -------------------------------------------------------------------

void ReceiverK40J::ResetToDefaults(bool withNetwork)
{
    {
        // The inner block ends this lock before the table reset, which takes its own.
        auto lock = LockValues();
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            if (!HasParam(id) || !IsParamWritable(id)) continue;
            // Without the network the seven ids of that group keep their staged and current
            // values, so the receiver stays reachable where it is.
            if (!withNetwork && std::ranges::find(K40JNetworkIds, id) != K40JNetworkIds.end()) continue;
            SetParam(id, std::ranges::find(kAddressIds, id) != std::end(kAddressIds) ? "0.0.0.0" : "0");
        }
    }
    ResetTablesToDefaults();
}

bool ReceiverK40J::ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key)
{
    std::string macText;
    {
        auto lock = LockValues();
        macText = GetParam(RECEIVER_MAC, false)->Text();
    }
    // The change is built on a copy: the shared context takes the new password only once the
    // receiver confirmed it, so an unconfirmed change leaves the old one signing.
    CommandAuthContext context = FamilyAuthContext.Get();
    // An unreadable MAC ends the change before a message is built, with the shared context
    // untouched.
    if (!SetContextMac(context, macText)) return false;
    SetContextPassword(context, newPassword);
    std::array<uint8_t, kPasswordBlockSize> message{};
    BuildPasswordBlock(context, message.data(), key.data());
    const bool confirmed = SendCommand(CommandChannel::Password, message.data(), static_cast<int>(message.size()));
    // The block is wiped whether or not the receiver confirmed, and before the result is acted on.
    SecureWipe(message.data(), message.size());
    if (confirmed) FamilyAuthContext.Set(context);
    return confirmed;
}

bool ReceiverK40J::Reboot()
{
    if (!HasParam(REBOOT)) return false;
    std::array<uint8_t, kRebootLength> message{};
    // The guard word goes at the start of the message; the bytes after it stay zero until
    // SendSigned signs them.
    std::ranges::copy(GetProtocolSettings().rebootGuardWord, message.begin());
    return SendSigned(CommandChannel::Reboot, message);
}
