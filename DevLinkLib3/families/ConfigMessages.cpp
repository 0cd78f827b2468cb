/*
 * Translates between a receiver's settings and the fixed-layout binary messages that carry them.
 * The group writers start from a zero-filled message with a type word in bytes 0 and 1 and put
 * staged values at fixed offsets; the Store functions take values from the matching offsets of a
 * reply and write them back to the device or its tables. PutRfSettingsHead and NetworkSettingsBody
 * fill bodies without a type word. A writer that meets an address it cannot parse returns nothing
 * instead of a partly filled message. Table texts pass through RowText both when sent and in
 * CommitRows, so tables and messages get the same replacements.
 */
#include "families/ConfigMessages.h"

#include <algorithm>
#include <cstdio>

#include "core/CommandAuth.h"
#include "core/ParamValue.h"
#include "core/ReceiverDevice.h"
#include "core/SecureWipe.h"
#include "core/Sha1.h"
#include "families/ReceiverTables.h"
#include "core/ReportFields.h"
#include "platform/net/UdpSocket.h"

namespace config {
namespace {

// The row counts fix the offsets used below: 32 PID rows of 4 bytes after the type word end at 2 +
// 32 * 4 = 130, where the destination rows begin. Writer and Store function share each count.
constexpr int kPidRows = 32;
constexpr int kDestinationRows = 16;
constexpr int kMiniPatRows = 16;
constexpr int kCaProgramRows = 16;
constexpr int kFixedKeyRows = 64;
constexpr int kIpRemapRows = 16;

constexpr size_t kFixedKeyRecordsAt = 2;

constexpr uint16_t kRawBit = 0x2000;   // clear: raw; set: MPE (also the odd-key bit of a fixed-key PID)
constexpr uint16_t kPidMask = 0x1FFF;
constexpr uint16_t kStreamWithNulls = 0x6000;
constexpr uint16_t kStreamWithoutNulls = 0x8000;
constexpr uint16_t kStreamDestinationMask = 0x8000;

using ReportText::Decimal;

constexpr const char* kNoAddress = "0.0.0.0";

bool IsAddressColumn(int id)
{
    return id == PID_DESTINATION_IP || id == ORIGINAL_IP || id == NEW_IP || id == IP_REMAP_MASK;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A temporary ParamValue does the conversion, so table texts follow the same number rules as
// single parameters.
int16_t ShortOf(const std::string& text) { return ParamValue(0, text).AsShort(); }
bool FlagOf(const std::string& text) { return ParamValue(0, text).AsBool(); }

// A setting as the writers send it: the staged value when there is one, else the current one.
const ParamValue* Staged(ReceiverDevice& device, int id) { return device.GetParam(id, true); }

// The output-encryption bytes take the pending value of a dirty id, else the current value.
const ParamValue* DirtyOrCurrent(ReceiverDevice& device, int id) { return device.GetParam(id, device.IsDirty(id)); }

// False, with the message untouched, for a text that is not an address.
[[nodiscard]] bool PutAddress(std::span<uint8_t> message, size_t offset, const std::string& text)
{
    const std::optional<std::array<uint8_t, 4>> bytes = AddressBytes(text);
    if (!bytes) return false;
    // The four bytes from offset on must lie inside message; the copy does not check.
    std::copy(bytes->begin(), bytes->end(), message.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

// The zero fill matters: bytes that a writer leaves out, such as the address of an invalid server
// setting, go out as 0.
Message Blank(const Group& group, int type)
{
    Message message(static_cast<size_t>(group.length), 0);
    PutU16(message, 0, type);
    return message;
}

}  // namespace

std::optional<std::array<uint8_t, 4>> AddressBytes(const std::string& text)
{
    if (text.empty()) return std::array<uint8_t, 4>{};
    const std::optional<uint32_t> address = net::ParseIPv4(text);
    if (!address) return std::nullopt;
    std::array<uint8_t, 4> bytes{};
    // The top byte goes first: 0x0A000005 becomes 10, 0, 0, 5.
    for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<uint8_t>(*address >> (24 - 8 * b));
    return bytes;
}

// Writes two lower-case digits per byte, high half first, so 0x0A becomes "0a". FixedKeyBytes
// reads the text of an eight-byte key back to the same bytes.
std::string KeyText(std::span<const uint8_t> key)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : key) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Takes one or two hex digits per byte, with blanks allowed before each: "0a1b" and "a 1b" both
// start 0x0A, 0x1B. Reading stops at the first other character; the bytes not reached stay 0, and
// text after the eighth byte is ignored.
std::array<uint8_t, 8> FixedKeyBytes(const std::string& text)
{
    std::array<uint8_t, 8> bytes{};
    size_t at = 0;
    for (uint8_t& byte : bytes) {
        while (at < text.size() && IsSpace(text[at])) ++at;
        int value = 0;
        int digits = 0;
        for (; digits < 2 && at < text.size() && HexDigit(text[at]) >= 0; ++digits, ++at) value = value * 16 + HexDigit(text[at]);
        if (digits == 0) break;
        byte = static_cast<uint8_t>(value);
    }
    return bytes;
}

// Gives nothing for an empty text, a leading sign or a number above kEmptyPid; kEmptyPid itself is
// accepted. Only the first non-blank character is checked here, and what follows it is left to
// ParamValue's conversion.
std::optional<int> PidOf(const std::string& text)
{
    const size_t first = static_cast<size_t>(std::find_if_not(text.begin(), text.end(), IsSpace) - text.begin());
    if (first >= text.size() || !IsDigit(text[first])) return std::nullopt;
    const int32_t pid = ParamValue(0, text).AsLong();
    if (pid < 0 || pid > kEmptyPid) return std::nullopt;
    return pid;
}

// The flag bit is set for MPE and clear for raw: PID 256 gives 0x0100 when raw, else 0x2100. An
// empty row is 0x1FFF either way, so StorePidTable reads its raw flag back as set.
uint16_t PidWord(int pid, bool raw)
{
    if (pid == kEmptyPid) return kPidMask;
    const uint16_t word = static_cast<uint16_t>(pid & kPidMask);
    return raw ? word : static_cast<uint16_t>(word | kRawBit);
}

// Works on display texts, so these must stay equal to the IP_REMAP_ACTION names in ValueNames; a
// name changed there alone would be sent as 0, the word for "No Rule".
uint16_t RemapActionWord(const std::string& displayText)
{
    if (displayText == "Normal") return 1;
    if (displayText == "Forward") return 2;
    if (displayText == "Discard") return 3;
    return 0;
}

void StageEmptyAddressAsNone(ReceiverDevice& device, int id)
{
    const ParamValue* staged = device.GetParam(id, true);
    if (staged->IsValid() && staged->Text().empty()) device.SetParam(id, kNoAddress);
}

// Replaces a PID that PidOf rejects by the empty PID, and an empty address by 0.0.0.0. Other texts
// pass unchanged, malformed addresses included, which PutAddress then refuses.
std::string RowText(const ReceiverTables& tables, int id, int row)
{
    std::string text = tables.StagedText(id, row);
    if ((id == PID || id == FIXED_KEY_PID) && !PidOf(text)) return std::to_string(kEmptyPid);
    if (text.empty() && IsAddressColumn(id)) return kNoAddress;
    return text;
}

void CommitRows(ReceiverTables& tables, std::span<const int> columns)
{
    for (int id : columns)
        for (int row = 0; row < tables.Rows(id); ++row) tables.SetBoth(id, row, RowText(tables, id, row));
}

// Lays out 32 pairs of PID word and destination mask from byte 2, then 16 pairs of address and
// port from byte 130. The ordinary rows are written first, because whole-stream forwarding then
// overwrites parts of the first ones.
std::optional<Message> PidTableMessage(ReceiverDevice& device, const ReceiverTables& tables)
{
    Message message = Blank(kPidTableGroup, kWriteType);
    // Without RAW_FORWARD_FLAG the non-empty PIDs go out as MPE, and without DESTINATION_MASK the
    // masks are 0.
    const bool rawFlags = device.HasParam(RAW_FORWARD_FLAG);
    const bool masks = device.HasParam(DESTINATION_MASK);
    for (int row = 0; row < kPidRows; ++row) {
        const size_t at = 2 + 4 * static_cast<size_t>(row);
        const int pid = PidOf(RowText(tables, PID, row)).value_or(kEmptyPid);
        PutU16(message, at, PidWord(pid, rawFlags && FlagOf(RowText(tables, RAW_FORWARD_FLAG, row))));
        PutU16(message, at + 2, masks ? ShortOf(RowText(tables, DESTINATION_MASK, row)) : 0);
    }
    for (int row = 0; row < kDestinationRows; ++row) {
        const size_t at = 130 + 6 * static_cast<size_t>(row);
        if (!PutAddress(message, at, RowText(tables, PID_DESTINATION_IP, row))) return std::nullopt;
        PutU16(message, at + 4, ShortOf(RowText(tables, PID_DESTINATION_PORT, row)));
    }

    // Whole-stream forwarding rides on the first PID row and the first destination row.
    if (!device.HasParam(FORWARD_ALL_FLAG) || !Staged(device, FORWARD_ALL_FLAG)->AsBool()) return message;
    StageEmptyAddressAsNone(device, STREAM_DESTINATION_IP);
    const int firstPid = PidOf(RowText(tables, PID, 0)).value_or(kEmptyPid);
    const bool nulls = Staged(device, FORWARD_NULLS_FLAG)->AsBool();
    // Replaces the first PID word, its raw flag included: PID 256 goes out as 0x6100 with nulls
    // and as 0x8100 without.
    PutU16(message, 2, firstPid | (nulls ? kStreamWithNulls : kStreamWithoutNulls));
    const ParamValue* destination = Staged(device, STREAM_DESTINATION_IP);
    // With no valid stream destination, the first destination row and the first mask stay as the
    // table gave them.
    if (destination->IsValid()) {
        if (!PutAddress(message, 130, destination->Text())) return std::nullopt;
        PutU16(message, 134, Staged(device, STREAM_DESTINATION_PORT)->AsShort());
        PutU16(message, 4, kStreamDestinationMask);
    }
    return message;
}

// PMT_PID is not one of the columns RowText treats as a PID, so an empty row is not turned into
// the empty PID here.
Message MiniPatMessage(const ReceiverTables& tables)
{
    Message message = Blank(kMiniPatGroup, kWriteType);
    for (int row = 0; row < kMiniPatRows; ++row) {
        const size_t at = 2 + 4 * static_cast<size_t>(row);
        PutU16(message, at, ShortOf(RowText(tables, PROGRAM_NUMBER, row)));
        PutU16(message, at + 2, ShortOf(RowText(tables, PMT_PID, row)));
    }
    return message;
}

// Only the program numbers are sent; the status words that StoreCaPrograms finds from byte 34 on
// are not filled in.
Message CaProgramMessage(const ReceiverTables& tables)
{
    Message message = Blank(kCaProgramGroup, kWriteType);
    for (int row = 0; row < kCaProgramRows; ++row)
        PutU16(message, 2 + 2 * static_cast<size_t>(row), ShortOf(RowText(tables, CA_PROGRAM_NUMBER, row)));
    return message;
}

Message CamWatchdogMessage(ReceiverDevice& device)
{
    Message message = Blank(kCamWatchdogGroup, kWriteType);
    PutU16(message, 2, Staged(device, CAM_WATCHDOG_INTERVAL)->AsShort());
    return message;
}

// Each record is a PID word followed by eight key bytes. Records are filled in plain form first
// and scrambled together at the end.
Message FixedKeyMessage(const ReceiverTables& tables)
{
    Message message = Blank(kFixedKeyGroup, kWriteType);
    for (int row = 0; row < kFixedKeyRows; ++row) {
        const size_t at = kFixedKeyRecordsAt + kFixedKeyRecordSize * static_cast<size_t>(row);
        const int pid = PidOf(RowText(tables, FIXED_KEY_PID, row)).value_or(kEmptyPid);
        const bool odd = FlagOf(RowText(tables, FIXED_KEY_SIGN, row));
        // In this table the 0x2000 bit marks an odd key, not MPE: PID 256 goes out as 0x2100 when
        // odd and as 0x0100 when even.
        PutU16(message, at, odd ? pid | kRawBit : pid);
        std::string text = RowText(tables, FIXED_KEY, row);
        std::array<uint8_t, 8> key = FixedKeyBytes(text);
        std::copy(key.begin(), key.end(), message.begin() + static_cast<std::ptrdiff_t>(at + 2));
        // The local copies of the key, as bytes and as text, are overwritten before the next row;
        // the message keeps its own copy.
        SecureWipe(key.data(), key.size());
        SecureWipe(text.data(), text.size());
    }
    // Has to follow the last row, since it works on the finished records. It starts behind the
    // type word, which stays as it is.
    ScrambleFixedKey(message.data() + kFixedKeyRecordsAt, kFixedKeyRows);
    return message;
}

// Puts the caller's enable word at byte 2 and 16-byte rules from byte 4: action, TTL, original
// address, new address, mask. One malformed address drops the whole message, even in a row whose
// action is "No Rule".
std::optional<Message> IpRemapMessage(const ReceiverTables& tables, uint16_t enableWord)
{
    Message message = Blank(kIpRemapGroup, kWriteType);
    PutU16(message, 2, enableWord);
    for (int row = 0; row < kIpRemapRows; ++row) {
        const size_t at = 4 + 16 * static_cast<size_t>(row);
        // The staged text may be the action's number; EnumParamValue turns it into the name
        // RemapActionWord compares, so "2" becomes "Forward" and then the word 2.
        const EnumParamValue action(IP_REMAP_ACTION, RowText(tables, IP_REMAP_ACTION, row));
        PutU16(message, at, RemapActionWord(action.ToString()));
        PutU16(message, at + 2, ShortOf(RowText(tables, IP_REMAP_TTL, row)));
        if (!PutAddress(message, at + 4, RowText(tables, ORIGINAL_IP, row)) ||
            !PutAddress(message, at + 8, RowText(tables, NEW_IP, row)) ||
            !PutAddress(message, at + 12, RowText(tables, IP_REMAP_MASK, row)))
            return std::nullopt;
    }
    return message;
}

// Accepts 1 to 99, so 0 and 100 give nothing. The caller picks the fallback;
// OutputEncryptionMessage uses 1.
std::optional<int> IterationsInRange(long value)
{
    if (value < 1 || value > 99) return std::nullopt;
    return static_cast<int>(value);
}

// A dirty key file setting selects the message type, while the key pointer decides whether key
// bytes are filled in. The two are not checked against each other, so the caller has to keep them
// in step; with a null key the key bytes stay 0.
Message OutputEncryptionMessage(ReceiverDevice& device, const std::array<uint8_t, kCipherKeySize>* key)
{
    const bool newKey = device.IsDirty(CIPHER_SABER_KEY_FILE);
    Message message = Blank(kOutputEncryptionGroup, newKey ? kOutputEncryptionKeyType : kWriteType);
    if (key) std::copy(key->begin(), key->end(), message.begin() + 2);
    message[66] = static_cast<uint8_t>(DirtyOrCurrent(device, CIPHER_SABER_VERSION)->AsShort() & 0xff);
    message[67] = static_cast<uint8_t>(IterationsInRange(DirtyOrCurrent(device, CIPHER_SABER_ITERATIONS)->AsLong()).value_or(1));
    return message;
}

// A server setting that is not valid leaves the address bytes at 0 and the port is still sent.
// Nothing is returned only when a valid text does not parse.
std::optional<Message> OutputEncryptionServerMessage(ReceiverDevice& device)
{
    Message message = Blank(kOutputEncryptionServerGroup, kWriteType);
    StageEmptyAddressAsNone(device, CS_SERVER_IP);
    const ParamValue* server = Staged(device, CS_SERVER_IP);
    if (server->IsValid() && !PutAddress(message, 2, server->Text())) return std::nullopt;
    PutU16(message, 6, Staged(device, CS_SERVER_PORT)->AsShort());
    return message;
}

// Fills the first eight bytes from staged values. The caller supplies the top bit of byte 4 and
// the whole of byte 5.
void PutRfSettingsHead(ReceiverDevice& device, std::span<uint8_t> message, bool bit7, uint8_t byte5)
{
    auto staged = [&device](int id) { return Staged(device, id)->AsShort(); };
    PutU16(message, 0, staged(SYMBOL_RATE));
    // The product is formed as an int and fits the 16-bit field up to 6553 * 10 = 65530.
    PutU16(message, 2, staged(LBAND_FREQUENCY) * 10);
    unsigned settings = bit7 ? 1 : 0;
    // Each flag pushes the earlier ones up a bit, so the list runs from bit 6 down to bit 0 and
    // must keep its order. With bit7 set and only LNB_POWER on, the result is 0x81.
    for (int flag : {BAND_SWITCHING_TONE_FREQUENCY, POLARITY_SWITCHING_VOLTAGE, LONG_LINE_COMPENSATION_SWITCH,
                     HI_VOLTAGE_SWITCH, BAND, POLARITY, LNB_POWER})
        settings = settings * 2 + (staged(flag) != 0 ? 1 : 0);
    message[4] = static_cast<uint8_t>(settings & 0xff);
    message[5] = byte5;
    // The sign carries CARRIER_OVER_LO: 10600 is sent as 10600 when the flag is set, else as
    // -10600, which is 0xD698 in 16 bits.
    const int lo = staged(LO_FREQUENCY);
    PutU16(message, 6, Staged(device, CARRIER_OVER_LO)->AsBool() ? lo : -lo);
}

std::optional<std::array<uint8_t, kNetworkSettingsLength>> NetworkSettingsBody(ReceiverDevice& device)
{
    std::array<uint8_t, kNetworkSettingsLength> message{};
    const int addresses[] = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP};
    for (size_t i = 0; i < std::size(addresses); ++i) {
        const ParamValue* value = Staged(device, addresses[i]);
        const std::optional<uint32_t> address = value->IsValid() ? net::ParseIPv4(value->Text()) : std::nullopt;
        if (!address) return std::nullopt;
        // A receiver sent to no address or to every address could not be reached again.
        if (addresses[i] == RECEIVER_IP && (*address == net::kAnyAddress || *address == net::kBroadcastAddress))
            return std::nullopt;
        for (size_t b = 0; b < 4; ++b) message[4 * i + b] = static_cast<uint8_t>(*address >> (24 - 8 * b));
    }
    PutU16(message, 16, Staged(device, UNICAST_STATUS_PORT)->AsShort());
    PutU16(message, 18, Staged(device, BROADCAST_STATUS_PORT)->AsShort());
    // The flag sits in bit 2, so an enabled 1 goes out as 4.
    PutU16(message, 20, Staged(device, IGMP_ENABLE)->AsShort() << 2);
    return message;
}

// Reads at most kKeyFileSize bytes, so a longer file is judged by its beginning alone. An empty
// path counts as a file that cannot be opened.
KeyFileResult ReadKeyFile(const std::string& path, std::array<uint8_t, kCipherKeySize>& key)
{
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) return KeyFileResult::CannotOpen;
    std::array<uint8_t, kKeyFileSize> contents{};
    const size_t read = std::fread(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    // Passing the count really read, not the buffer's size, lets a short file be reported as
    // TooShort instead of being checked with its zero padding.
    const KeyFileResult result = ReadKeyFile(std::span<const uint8_t>(contents.data(), read), key);
    SecureWipe(contents.data(), contents.size());
    return result;
}

// The key comes first and its SHA-1 digest follows directly. The key is copied out only after the
// digest matches, so on failure the caller's array keeps its old contents.
KeyFileResult ReadKeyFile(std::span<const uint8_t> contents, std::array<uint8_t, kCipherKeySize>& key)
{
    if (contents.size() < kKeyFileSize) return KeyFileResult::TooShort;
    Sha1Context digest;
    digest.Digest(contents.data(), kCipherKeySize);
    const bool matches =
        std::equal(digest.digest.begin(), digest.digest.end(), contents.begin() + kCipherKeySize);
    SecureWipe(digest.digest.data(), digest.digest.size());
    if (!matches) return KeyFileResult::DigestMismatch;
    std::copy_n(contents.begin(), kCipherKeySize, key.begin());
    return KeyFileResult::Ok;
}

Message ReadRequest(const Group& group, int type) { return Blank(group, type); }

void StorePidTable(ReceiverDevice& device, ReceiverTables& tables, std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    // Both flags start from off, because the code below only switches them on.
    device.SetCurrentParam(FORWARD_ALL_FLAG, "0");
    device.SetCurrentParam(FORWARD_NULLS_FLAG, "0");
    const bool rawFlags = device.HasParam(RAW_FORWARD_FLAG);
    for (int row = 0; row < kPidRows; ++row) {
        const size_t at = 2 + 4 * static_cast<size_t>(row);
        const uint16_t word = r.U16(at);
        tables.SetBoth(PID, row, Decimal(word & kPidMask));
        if (!rawFlags) continue;
        tables.SetBoth(RAW_FORWARD_FLAG, row, ReportText::Flag((word & kRawBit) == 0));
        tables.SetBoth(DESTINATION_MASK, row, Decimal(r.U16(at + 2)));
    }
    for (int row = 0; row < kDestinationRows; ++row) {
        const size_t at = 130 + 6 * static_cast<size_t>(row);
        tables.SetBoth(PID_DESTINATION_IP, row, r.Address(at));
        tables.SetBoth(PID_DESTINATION_PORT, row, Decimal(r.U16(at + 4)));
    }
    if (!device.HasParam(FORWARD_ALL_FLAG)) return;
    const uint16_t first = r.U16(2);
    // Both bits of 0x6000 are required: an ordinary MPE word such as 0x2100 has one of them and
    // must not count as whole-stream forwarding.
    if ((first & kStreamWithNulls) == kStreamWithNulls) {
        device.SetCurrentParam(FORWARD_ALL_FLAG, "1");
        device.SetCurrentParam(FORWARD_NULLS_FLAG, "1");
    }
    if (first & kStreamWithoutNulls) device.SetCurrentParam(FORWARD_ALL_FLAG, "1");
    if (Staged(device, FORWARD_ALL_FLAG)->AsBool()) {
        device.SetCurrentParam(STREAM_DESTINATION_IP, r.Address(130));
        device.SetCurrentParam(STREAM_DESTINATION_PORT, Decimal(r.U16(134)));
    }
}

void StoreMiniPat(ReceiverTables& tables, std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    for (int row = 0; row < kMiniPatRows; ++row) {
        const size_t at = 2 + 4 * static_cast<size_t>(row);
        tables.SetBoth(PROGRAM_NUMBER, row, Decimal(r.U16(at)));
        // A PID is 13 bits, as in the PID table: the word's top bits are not part of it.
        tables.SetBoth(PMT_PID, row, Decimal(r.U16(at + 2) & kPidMask));
    }
}

// Numbers and statuses are two separate blocks, not pairs: 16 words from byte 2, then 16 more from
// 2 + 16 * 2 = 34.
void StoreCaPrograms(ReceiverTables& tables, std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    for (int row = 0; row < kCaProgramRows; ++row) {
        tables.SetBoth(CA_PROGRAM_NUMBER, row, Decimal(r.U16(2 + 2 * static_cast<size_t>(row))));
        tables.SetBoth(CA_PROGRAM_STATUS, row, Decimal(r.U16(34 + 2 * static_cast<size_t>(row))));
    }
}

void StoreCamWatchdog(ReceiverDevice& device, std::span<const uint8_t> reply)
{
    device.SetCurrentParam(CAM_WATCHDOG_INTERVAL, Decimal(ReportFields(reply).U16(2)));
}

void StoreFixedKeys(ReceiverTables& tables, std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    for (int row = 0; row < kFixedKeyRows; ++row) {
        const size_t at = kFixedKeyRecordsAt + kFixedKeyRecordSize * static_cast<size_t>(row);
        const uint16_t word = r.U16(at);
        tables.SetBoth(FIXED_KEY_PID, row, Decimal(word & kPidMask));
        tables.SetBoth(FIXED_KEY_SIGN, row, ReportText::Flag((word & kRawBit) != 0));
        // subspan needs the bytes to exist, so a record cut off by a short reply leaves the row's
        // key as it was.
        if (at + 2 + 8 <= reply.size()) tables.SetBoth(FIXED_KEY, row, KeyText(reply.subspan(at + 2, 8)));
    }
}

// Uses the rule layout of IpRemapMessage; the enable word at byte 2 is not read here.
void StoreIpRemapRules(ReceiverTables& tables, std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    for (int row = 0; row < kIpRemapRows; ++row) {
        const size_t at = 4 + 16 * static_cast<size_t>(row);
        tables.SetBoth(IP_REMAP_ACTION, row, Decimal(r.U16(at)));
        tables.SetBoth(IP_REMAP_TTL, row, Decimal(r.U16(at + 2)));
        tables.SetBoth(ORIGINAL_IP, row, r.Address(at + 4));
        tables.SetBoth(NEW_IP, row, r.Address(at + 8));
        tables.SetBoth(IP_REMAP_MASK, row, r.Address(at + 12));
    }
}

// The reply's key bytes are not stored; the current key file text becomes empty instead.
void StoreOutputEncryption(ReceiverDevice& device, std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    device.SetCurrentParam(CIPHER_SABER_ITERATIONS, Decimal(r.U8(67)));
    device.SetCurrentParam(CIPHER_SABER_KEY_FILE, "");
    device.SetCurrentParam(CIPHER_SABER_VERSION, Decimal(r.U8(66)));
}

void StoreOutputEncryptionServer(ReceiverDevice& device, std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    device.SetCurrentParam(CS_SERVER_IP, r.Address(2));
    device.SetCurrentParam(CS_SERVER_PORT, Decimal(r.U16(6)));
}

}  // namespace config
