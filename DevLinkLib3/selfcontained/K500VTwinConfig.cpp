// The configuration of the K500V and K500VCA: the content, RF and network writes, the content read,
// the password change, the reboot and the return to factory settings.
#include <algorithm>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "core/ReportFields.h"
#include "families/ConfigMessages.h"
#include "families/SignedFamily.h"
#include "selfcontained/K500VTwin.h"

namespace {

// The whole stream's mode word of the content message.
constexpr int kStreamNotForwarded = 0;
constexpr int kStreamWithNulls = 1;
constexpr int kStreamWithoutNulls = 2;

// Byte offsets within the 128-byte content message, used both to build the write and to parse the
// read's reply, so a change here moves both. The rows fill bytes 10 to 105 (12 rows of 8 bytes).
// The builder leaves bytes 106 to 127 zero.
constexpr size_t kStreamModeAt = 2;
constexpr size_t kStreamAddressAt = 4;
constexpr size_t kStreamPortAt = 8;
constexpr size_t kProgramRowsAt = 10;
constexpr size_t kProgramRowSize = 8;  // number, address, port

size_t ProgramRowAt(int row) { return kProgramRowsAt + kProgramRowSize * static_cast<size_t>(row); }

// False, with the message untouched, for a text that is not an address.
[[nodiscard]] bool PutAddress(std::span<uint8_t> message, size_t offset, const std::string& text)
{
    // Four bytes from offset on must lie inside the message, because the copy does not check it.
    const std::optional<std::array<uint8_t, 4>> bytes = config::AddressBytes(text);
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), message.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

// The result is signed, but the message carries only its 16 bits: 50000 is 0xC350, which is -15536
// as an int16_t and the same two bytes on the wire.
int16_t ShortOf(const std::string& text) { return ParamValue(0, text).AsShort(); }

}  // namespace

int K500VTwin::ConnectionCheckWaitMs() const { return static_cast<int>(Timing().statusRequestWait.count()); }

bool K500VTwin::SendSigned(int channel, std::span<uint8_t> message)
{
    return family::SendSigned(*this, channel, message, *traits_.context);
}

ReceiverDevice::ExchangeResult K500VTwin::QuerySigned(int channel, std::span<uint8_t> request,
                                                      std::span<uint8_t> reply, int expectedLength, int* received)
{
    // Set before any early return, so a caller that sees no answer finds -1 and not a stale
    // length; RefreshProgramGuide tests for this.
    if (received) *received = -1;
    // A reply of any length may fill a whole datagram's room.
    const size_t room = expectedLength > 0 ? static_cast<size_t>(expectedLength) : size_t{kStatusBufferSize};
    // Refused before anything is signed or sent. With expectedLength 0 the reply buffer must hold
    // kStatusBufferSize bytes, however short the answer may turn out.
    if (expectedLength < 0 || reply.size() < room) return ExchangeResult::NoAnswer;
    // Signed under the sockets lock and only while the channel is open: a refresh that outlives the
    // close of its receiver signs nothing, so it never reads a login given to a receiver after this one.
    auto sockets = LockSockets();
    if (!CommandSocket(channel)) return ExchangeResult::NoAnswer;
    // Signing writes into the caller's request buffer. The sockets lock stays held from here
    // through the exchange, so no other exchange under that lock comes between signing and
    // sending.
    if (!SignCommandMessage(traits_.context->Get(), request.data(), request.size())) return ExchangeResult::NoAnswer;
    return QueryExchange(channel, request.data(), reply.data(), static_cast<int>(request.size()), expectedLength,
                         received);
}

bool K500VTwin::ApplyConfig(int id)
{
    if (id != 0) return false;
    // The network write comes last because it can move the sockets to another address; by then the
    // content and RF messages have been confirmed at the old one.
    return WriteContent() && WriteRfSettings() && WriteNetworkSettings();
}

// An object without SIZE_VPROGRAM_LIST has no content to ask for, which counts as success and
// sends nothing.
bool K500VTwin::ReadConfiguration() { return HasParam(SIZE_VPROGRAM_LIST) ? ReadContent() : true; }

// --- content --------------------------------------------------------------------------------------

K500VTwin::ProgramRows K500VTwin::StagedProgramRows()
{
    // The lock covers the whole copy, so the 12 rows belong to one moment. The caller gets plain
    // strings and needs no lock to use them afterwards.
    auto values = LockValues();
    auto text = [&](int id, int row, const char* none) {
        const ParamValue* cell = tables.Get(id, row, true);
        // A valid cell with an empty text is treated like one without a value, so only a non-empty
        // text that is no address can make ContentMessage fail on a row.
        return cell && cell->IsValid() && !cell->Text().empty() ? cell->Text() : std::string(none);
    };
    ProgramRows rows;
    for (int row = 0; row < K500VTables::kProgramRows; ++row)
        rows[static_cast<size_t>(row)] = {text(VPROGRAM_NUMBER, row, "0"),
                                          text(VPROGRAM_DESTINATION_IP, row, "0.0.0.0"),
                                          text(VPROGRAM_DESTINATION_PORT, row, "0")};
    return rows;
}

// Takes the rows as an argument instead of reading the tables itself, so that WriteContent can
// commit the very texts it sent even if a cell is staged anew meanwhile. Building can change a
// staged value: an empty stream destination becomes 0.0.0.0.
std::optional<std::array<uint8_t, K500VTwin::kContentLength>> K500VTwin::ContentMessage(const ProgramRows& rows)
{
    std::array<uint8_t, kContentLength> message{};
    PutU16(message, 0, config::kWriteType);
    {
        auto values = LockValues();
        if (HasParam(FORWARD_ALL_FLAG) && GetParam(FORWARD_ALL_FLAG, true)->AsBool()) {
            // The nulls flag counts only while the whole stream is forwarded. With
            // FORWARD_ALL_FLAG off the mode is 0 whatever this flag says, the destination stays
            // zero, and an unusable destination text does not stop the message.
            const bool nulls = GetParam(FORWARD_NULLS_FLAG, true)->AsBool();
            PutU16(message, kStreamModeAt, nulls ? kStreamWithNulls : kStreamWithoutNulls);
            // A destination that holds no value goes out as zeros; one staged empty is staged as
            // 0.0.0.0, so that the commit keeps what went out.
            config::StageEmptyAddressAsNone(*this, STREAM_DESTINATION_IP);
            const ParamValue* destination = GetParam(STREAM_DESTINATION_IP, true);
            if (destination->IsValid()) {
                if (!PutAddress(message, kStreamAddressAt, destination->Text())) return std::nullopt;
                PutU16(message, kStreamPortAt, GetParam(STREAM_DESTINATION_PORT, true)->AsShort());
            }
        } else {
            PutU16(message, kStreamModeAt, kStreamNotForwarded);
        }
    }
    for (int row = 0; row < K500VTables::kProgramRows; ++row) {
        const ProgramRowTexts& texts = rows[static_cast<size_t>(row)];
        const size_t at = ProgramRowAt(row);
        PutU16(message, at, ShortOf(texts.number));
        // One unusable address in a row gives up the whole message, not just that row. Row 2, for
        // example, starts at byte 26, with its address at 28 to 31 and its port at 32 to 33.
        if (!PutAddress(message, at + 2, texts.address)) return std::nullopt;
        PutU16(message, at + 6, ShortOf(texts.port));
    }
    return message;
}

std::optional<std::array<uint8_t, K500VTwin::kContentLength>> K500VTwin::ContentConfigMessage()
{
    return ContentMessage(StagedProgramRows());
}

bool K500VTwin::WriteContent()
{
    if (!AnyDirty(K500VContentIds)) return true;
    const ProgramRows rows = StagedProgramRows();
    std::optional<std::array<uint8_t, kContentLength>> message = ContentMessage(rows);
    if (!message || !SendSigned(CommandChannel::ContentV, *message)) return false;
    // Taken only after the echo. The sockets lock comes before the values lock, so holding this
    // one across the send would reverse that order.
    auto values = LockValues();
    // Every row now holds what went out.
    for (int row = 0; row < K500VTables::kProgramRows; ++row) {
        const ProgramRowTexts& texts = rows[static_cast<size_t>(row)];
        tables.vprogramNumberValues.Current(row)->Set(texts.number);
        tables.vprogramDestinationIpValues.Current(row)->Set(texts.address);
        tables.vprogramDestinationPortValues.Current(row)->Set(texts.port);
    }
    // Still under the lock taken before the loop, so a thread that reads under the values lock
    // sees the rows and the stream settings change together.
    CommitStaged(K500VContentIds);
    return true;
}

bool K500VTwin::ReadContent()
{
    std::array<uint8_t, kContentLength> request{};
    PutU16(request, 0, config::kReadType);
    std::array<uint8_t, kContentLength> reply{};
    // The reply is parsed only after an exchange that was answered. QuerySigned has released its
    // sockets lock by the time StoreContent takes the values lock.
    if (QuerySigned(CommandChannel::ContentV, request, reply, kContentLength) != ExchangeResult::Answered ||
        !StoreContent(reply))
        return false;
    // Must follow StoreContent, because StoreGuide matches service names to rows by the current
    // program numbers just stored. Its result is ignored: the content read has succeeded even if
    // the guide refresh gave way.
    RefreshProgramGuide();
    return true;
}

bool K500VTwin::StoreContent(std::span<const uint8_t> reply)
{
    if (reply.size() != static_cast<size_t>(kContentLength)) return false;
    {
        auto values = LockValues();
        const ReportFields r(reply);
        const uint16_t mode = r.U16(kStreamModeAt);
        // Mode 1 sets both flags, mode 2 only FORWARD_ALL_FLAG. Any other word, 0 or an unknown 7
        // alike, reads as not forwarded with both flags off.
        const bool all = mode == kStreamWithNulls || mode == kStreamWithoutNulls;
        const std::pair<int, std::string> stream[] = {
            {FORWARD_ALL_FLAG, ReportText::Flag(all)},
            {FORWARD_NULLS_FLAG, ReportText::Flag(mode == kStreamWithNulls)},
            {STREAM_DESTINATION_IP, r.Address(kStreamAddressAt)},
            {STREAM_DESTINATION_PORT, ReportText::Decimal(unsigned{r.U16(kStreamPortAt)})}};
        for (const auto& [id, text] : stream) {
            SetCurrentParam(id, text);
            // A value staged but not yet sent is replaced by the receiver's. A setting without a
            // pending value gets only its current one.
            if (ParamValue* pending = PendingValue(id)) pending->Set(text);
        }
        for (int row = 0; row < K500VTables::kProgramRows; ++row) {
            // Same row layout as in ContentMessage: row 1 starts at byte 18, so its number is read
            // at 18, its address at 20 and its port at 24.
            const size_t at = ProgramRowAt(row);
            const std::pair<TableColumn*, std::string> cells[] = {
                {&tables.vprogramNumberValues, ReportText::Decimal(unsigned{r.U16(at)})},
                {&tables.vprogramDestinationIpValues, r.Address(at + 2)},
                {&tables.vprogramDestinationPortValues, ReportText::Decimal(unsigned{r.U16(at + 6)})}};
            for (const auto& [column, text] : cells) {
                column->Current(row)->Set(text);
                column->Pending(row)->Set(text);
            }
        }
    }
    return true;
}

// --- RF and network settings ----------------------------------------------------------------------

std::array<uint8_t, K500VTwin::kRfSettingsLength> K500VTwin::RfSettingsMessage()
{
    auto values = LockValues();
    std::array<uint8_t, kRfSettingsLength> message{};
    // The flag passed on is true only for a signal type of exactly 2; every other value gives
    // false. The values lock is held across the call, so the message does not mix settings from
    // before and after a change by another thread.
    config::PutRfSettingsHead(*this, message, GetParam(DVB_SIGNAL_TYPE_CONTROL, true)->AsShort() == 2, 0);
    return message;
}

bool K500VTwin::WriteRfSettings()
{
    if (!AnyDirty(K500VRfIds)) return true;
    std::array<uint8_t, kRfSettingsLength> message = RfSettingsMessage();
    if (!SendSigned(CommandChannel::RfSettings, message)) return false;
    CommitStaged(K500VRfIds);
    return true;
}

std::optional<std::array<uint8_t, K500VTwin::kNetworkSettingsLength>> K500VTwin::NetworkSettingsMessage()
{
    auto values = LockValues();
    return config::NetworkSettingsBody(*this);
}

bool K500VTwin::WriteNetworkSettings()
{
    if (!AnyDirty(K500VNetworkIds)) return true;
    // Built before the sockets are locked, so an unusable address ends the write without making
    // the poll thread wait.
    std::optional<std::array<uint8_t, kNetworkSettingsLength>> message = NetworkSettingsMessage();
    if (!message) return false;

    // The change is one unit on the sockets: the poll thread waits until the receiver has been
    // found again at its old or its new address.
    auto sockets = LockSockets();
    if (!SendSigned(CommandChannel::NetworkSettings, *message)) return false;
    // The echo alone does not complete the write. If the receiver answers at neither address, the
    // settings stay uncommitted and marked changed, although it has echoed them.
    if (!FollowNetworkChange(ConnectionCheckWaitMs())) return false;
    CommitStaged(K500VNetworkIds);
    return true;
}

// --- password, reboot, factory reset --------------------------------------------------------------

bool K500VTwin::ChangePassword(const std::string& newPassword, const std::array<uint8_t, 16>& key)
{
    return family::ChangePassword(*this, newPassword, key, *traits_.context);
}

bool K500VTwin::Reboot()
{
    // An object without the REBOOT parameter answers false and sends nothing.
    if (!HasParam(REBOOT)) return false;
    std::array<uint8_t, kRebootLength> message{};
    // The guard word stands at the front, where the content message has its type word; the rest
    // stays zero until signing.
    std::ranges::copy(GetProtocolSettings().rebootGuardWord, message.begin());
    return SendSigned(CommandChannel::Reboot, message);
}

bool K500VTwin::FactoryReset()
{
    std::array<uint8_t, kResetLength> message{};
    // Each guard word is stored low byte first.
    const uint16_t guards[] = {kResetGuardFirst, kResetGuardSecond};
    // The two words fill bytes 0 to 3. A guard of 0x1234, for example, would go out as 0x34, 0x12.
    for (size_t i = 0; i < std::size(guards); ++i) {
        message[2 * i] = static_cast<uint8_t>(guards[i] & 0xff);
        message[2 * i + 1] = static_cast<uint8_t>(guards[i] >> 8);
    }
    // Success changes nothing held here: the current values, staged values and dirty marks stay as
    // they were before the reset.
    return SendSigned(CommandChannel::GuardedReset, message);
}
