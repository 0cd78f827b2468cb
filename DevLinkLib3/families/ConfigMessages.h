#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ReceiverParam.h"
#include "core/CommandChannel.h"

class ReceiverDevice;
class ReceiverTables;

// Big-endian 16-bit field of a message.
inline void PutU16(std::span<uint8_t> message, size_t offset, int value)
{
    message[offset] = static_cast<uint8_t>((value >> 8) & 0xff);
    message[offset + 1] = static_cast<uint8_t>(value & 0xff);
}

// The configuration write and read messages of the signed-command receivers: one message per
// group, each on its own command channel. The pieces here only build and take apart messages:
// settings come from the receiver's parameter store (ReceiverDevice), rows from its table set
// (ReceiverTables), so every receiver line that speaks these messages can use them whatever its
// own PID table looks like. The caller holds the receiver's values lock around a build or a store.
//
// Every message is zero filled to its full length; the type word leads, the last 22 bytes are
// the nonce and the tag, which the sender fills when it signs.
namespace config {

using Message = std::vector<uint8_t>;

constexpr int kReadType = 1;
constexpr int kWriteType = 2;
// The output-encryption message: read with type 0, written with type 1 when a new key goes along.
constexpr int kOutputEncryptionReadType = 0;
constexpr int kOutputEncryptionKeyType = 1;

constexpr uint16_t kEmptyPid = 8191;
constexpr size_t kCipherKeySize = 64;
constexpr size_t kKeyFileSize = kCipherKeySize + 20;  // key material, then its SHA-1 digest

// One configuration group: its channel, the length of its write message and of its read request,
// the reply its read expects, the ids whose dirty marks send it (committed on the echo) and the
// table columns whose rows it carries. Its message carries each setting's staged value (else the
// current one), or with stagedOnlyWhenDirty the staged value of a dirty setting only.
struct Group {
    int channel;
    int length;
    int replyLength;
    std::span<const int> ids;
    std::span<const int> columns;
    bool stagedOnlyWhenDirty = false;
};

inline constexpr std::array<int, 9> kPidTableIds = {PID,
                                                    STREAM_DESTINATION_IP,
                                                    STREAM_DESTINATION_PORT,
                                                    RAW_FORWARD_FLAG,
                                                    DESTINATION_MASK,
                                                    PID_DESTINATION_IP,
                                                    PID_DESTINATION_PORT,
                                                    FORWARD_ALL_FLAG,
                                                    FORWARD_NULLS_FLAG};
inline constexpr std::array<int, 5> kPidTableColumns = {PID, RAW_FORWARD_FLAG, DESTINATION_MASK, PID_DESTINATION_IP,
                                                        PID_DESTINATION_PORT};
inline constexpr std::array<int, 2> kMiniPatIds = {PROGRAM_NUMBER, PMT_PID};
inline constexpr std::array<int, 1> kCaProgramIds = {CA_PROGRAM_NUMBER};
inline constexpr std::array<int, 1> kCamWatchdogIds = {CAM_WATCHDOG_INTERVAL};
inline constexpr std::array<int, 3> kFixedKeyIds = {FIXED_KEY_PID, FIXED_KEY, FIXED_KEY_SIGN};
inline constexpr std::array<int, 6> kIpRemapIds = {IP_REMAP_ENABLE, ORIGINAL_IP,  NEW_IP,
                                                   IP_REMAP_MASK,   IP_REMAP_TTL, IP_REMAP_ACTION};
inline constexpr std::array<int, 5> kIpRemapColumns = {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_TTL,
                                                       IP_REMAP_ACTION};
inline constexpr std::array<int, 3> kOutputEncryptionIds = {CIPHER_SABER_ITERATIONS, CIPHER_SABER_KEY_FILE,
                                                            CIPHER_SABER_VERSION};
inline constexpr std::array<int, 2> kOutputEncryptionServerIds = {CS_SERVER_IP, CS_SERVER_PORT};

inline constexpr Group kPidTableGroup{CommandChannel::Content, 248, 248, kPidTableIds, kPidTableColumns};
inline constexpr Group kMiniPatGroup{CommandChannel::MiniPat, 88, 88, kMiniPatIds, kMiniPatIds};
inline constexpr Group kCaProgramGroup{CommandChannel::CaPrograms, 56, 66, kCaProgramIds, kCaProgramIds};
inline constexpr Group kCamWatchdogGroup{CommandChannel::CamWatchdog, 26, 26, kCamWatchdogIds, {}};
inline constexpr Group kFixedKeyGroup{CommandChannel::FixedKeys, 664, 664, kFixedKeyIds, kFixedKeyIds};
inline constexpr Group kIpRemapGroup{CommandChannel::IpRemap, 282, 282, kIpRemapIds, kIpRemapColumns};
inline constexpr Group kOutputEncryptionGroup{CommandChannel::OutputEncryption, 90, 90, kOutputEncryptionIds, {},
                                              true};
inline constexpr Group kOutputEncryptionServerGroup{CommandChannel::OutputEncryptionServer, 30, 30,
                                                    kOutputEncryptionServerIds, {}};

// --- value conversions ------------------------------------------------------------------------

// The four bytes of an address text, first number first: four decimal numbers 0-255 separated by
// points (net::ParseIPv4), or the empty text, which sets no address and gives 0.0.0.0; nothing for
// any other text, which a writer never sends.
std::optional<std::array<uint8_t, 4>> AddressBytes(const std::string& text);
// A setting that holds an address and is staged with the empty text is staged as "0.0.0.0", what
// the write then sends, so that the commit after the echo keeps what the receiver holds.
void StageEmptyAddressAsNone(ReceiverDevice& device, int id);
// A fixed-key text read as eight two-digit hexadecimal groups, one byte each in text order;
// groups that do not scan give 0.
std::array<uint8_t, 8> FixedKeyBytes(const std::string& text);
// The key bytes as 16 lower-case hexadecimal digits, two per byte, first byte first.
std::string KeyText(std::span<const uint8_t> key);
// The PID a text holds: a decimal number 0 to 8191, else nothing.
std::optional<int> PidOf(const std::string& text);
// The PID word of a PID table row: 0x1FFF for an empty row (8191), the PID itself when it is
// forwarded raw, else the PID with bit 13 set (MPE).
uint16_t PidWord(int pid, bool raw);
// The action word of an IP remap rule from the display text of its action.
uint16_t RemapActionWord(const std::string& displayText);

// The text a write sends for a row (ReceiverTables::StagedText); a PID column's row that holds no
// PID 0 to 8191 is the empty row, "8191", and an address column's row that holds the empty text is
// "0.0.0.0".
std::string RowText(const ReceiverTables& tables, int id, int row);
// After the echo of a write: every row of the columns takes the text the write sent, current and
// pending alike.
void CommitRows(ReceiverTables& tables, std::span<const int> columns);

// --- write messages ---------------------------------------------------------------------------

// PidTableMessage: 32 PID words and destination masks (0 without DESTINATION_MASK), 16
// destinations; with FORWARD_ALL_FLAG on (the staged value, else the current one) row 0 carries
// the whole-stream mark and, when a stream destination is set, the first destination row carries
// it with row 0's mask 0x8000. Nothing when a destination row, or the stream destination that
// goes along, is neither an address nor empty (AddressBytes).
std::optional<Message> PidTableMessage(ReceiverDevice& device, const ReceiverTables& tables);
Message MiniPatMessage(const ReceiverTables& tables);
Message CaProgramMessage(const ReceiverTables& tables);
Message CamWatchdogMessage(ReceiverDevice& device);
// FixedKeyMessage, its 64 records enciphered with ScrambleFixedKey.
Message FixedKeyMessage(const ReceiverTables& tables);
// IpRemapMessage with the given enable word and the 16 rules; nothing when an address or mask of
// a rule is neither an address nor empty (AddressBytes).
std::optional<Message> IpRemapMessage(const ReceiverTables& tables, uint16_t enableWord);
// OutputEncryptionMessage: type 1 when CIPHER_SABER_KEY_FILE is dirty, else 2; the key when one
// is given, else zeros; version and iterations bytes from the pending values of dirty ids, else
// the current ones, iterations outside 1 to 99 (on the whole value) sent as 1.
Message OutputEncryptionMessage(ReceiverDevice& device, const std::array<uint8_t, kCipherKeySize>* key);
// OutputEncryptionServerMessage: a server address never set, or set empty, is sent as 0.0.0.0;
// nothing when the set one is not an address (AddressBytes).
std::optional<Message> OutputEncryptionServerMessage(ReceiverDevice& device);

// --- settings messages (no type word) ---------------------------------------------------------

constexpr int kNetworkSettingsLength = 46;

// The first eight bytes of every RfSettingsMessage, from the staged settings: symbol rate, L-band
// frequency in tenths of MHz, the LNB byte (bits 6-0 tone, switching voltage, long-line
// compensation, high voltage, band, polarity, LNB power; bit 7 the sender's), byte 5 (the
// sender's), the LO frequency (negative when the carrier lies below the LO).
void PutRfSettingsHead(ReceiverDevice& device, std::span<uint8_t> message, bool bit7, uint8_t byte5);
// NetworkSettingsMessage before the nonce and the tag, from the staged settings: the receiver
// address, mask, gateway and status address, the two status ports and the IGMP word. Nothing when
// an address is not four numbers 0-255, or the receiver address is 0.0.0.0 or the broadcast address.
std::optional<std::array<uint8_t, kNetworkSettingsLength>> NetworkSettingsBody(ReceiverDevice& device);

// The iterations a write may send: 1 to 99 on the whole value, anything else gives nothing.
std::optional<int> IterationsInRange(long value);

enum class KeyFileResult { Ok, CannotOpen, TooShort, DigestMismatch };
// Reads a ".csk" key file: 64 bytes of key material, then their SHA-1 digest; anything after byte
// 83 is ignored. The key is filled only for Ok; every buffer that held key material is wiped.
KeyFileResult ReadKeyFile(const std::string& path, std::array<uint8_t, kCipherKeySize>& key);
// The same check of a key file's bytes (never CannotOpen); the caller wipes them.
KeyFileResult ReadKeyFile(std::span<const uint8_t> contents, std::array<uint8_t, kCipherKeySize>& key);

// --- read messages ----------------------------------------------------------------------------

// A read request of a group: its write length, the type word, the rest zero.
Message ReadRequest(const Group& group, int type = kReadType);

// What the replies hold, into the receiver: rows current and pending, settings current only.
void StorePidTable(ReceiverDevice& device, ReceiverTables& tables, std::span<const uint8_t> reply);
void StoreMiniPat(ReceiverTables& tables, std::span<const uint8_t> reply);
void StoreCaPrograms(ReceiverTables& tables, std::span<const uint8_t> reply);
void StoreCamWatchdog(ReceiverDevice& device, std::span<const uint8_t> reply);
void StoreFixedKeys(ReceiverTables& tables, std::span<const uint8_t> reply);
// The 16 rules; the enable word at offset 2 is the caller's.
void StoreIpRemapRules(ReceiverTables& tables, std::span<const uint8_t> reply);
void StoreOutputEncryption(ReceiverDevice& device, std::span<const uint8_t> reply);
void StoreOutputEncryptionServer(ReceiverDevice& device, std::span<const uint8_t> reply);

}  // namespace config
