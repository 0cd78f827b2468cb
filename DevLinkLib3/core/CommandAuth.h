#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "core/Sha1.h"

constexpr size_t kAuthMacSize = 6;
constexpr size_t kAuthPasswordSize = 8;
constexpr size_t kAuthKeySize = kSha1DigestSize;

// The trailer of every signed command: a 16-bit nonce stored low byte first, then the
// 20-byte keyed tag over every byte before the tag (nonce included).
constexpr size_t kCommandNonceSize = 2;
constexpr size_t kCommandTagSize = kSha1DigestSize;
constexpr size_t kCommandTrailerSize = kCommandNonceSize + kCommandTagSize;

// What a command is signed under: the receiver's MAC and the login password; digest and key
// are scratch fields that every signing rewrites. The destructor wipes the record.
struct CommandAuthContext {
    std::array<uint8_t, kAuthMacSize> mac{};
    std::array<uint8_t, kAuthPasswordSize> password{};  // at most 8 characters, zero padded
    std::array<uint8_t, kSha1DigestSize> digest{};      // running digest, then the last tag
    std::array<uint8_t, kAuthKeySize> key{};             // the command key

    CommandAuthContext() = default;
    CommandAuthContext(const CommandAuthContext&) = default;
    CommandAuthContext& operator=(const CommandAuthContext&) = default;
    ~CommandAuthContext();
};

// Fills mac from a MAC text of six hexadecimal pairs with one separator character between
// pairs ("00-11-22-33-44-55", "00:11:22:33:44:55"). False, and mac untouched, for any other text.
bool SetContextMac(CommandAuthContext& context, std::string_view macText);
// Fills password with the first 8 characters of the text, zero padded.
void SetContextPassword(CommandAuthContext& context, std::string_view password);

// One of the global contexts that the logins fill. Each call takes the holder's mutex, so
// two threads never share a context's scratch fields: signing works on the copy from Get.
class SharedAuthContext {
public:
    SharedAuthContext() = default;
    SharedAuthContext(const SharedAuthContext&) = delete;
    SharedAuthContext& operator=(const SharedAuthContext&) = delete;

    CommandAuthContext Get() const;
    void Set(const CommandAuthContext& context);
    bool SetMac(std::string_view macText);       // see SetContextMac
    void SetPassword(std::string_view password);  // see SetContextPassword
    void Clear();                                // wipes the whole context, password included

private:
    mutable std::mutex mutex;
    CommandAuthContext context;
};

extern SharedAuthContext FamilyAuthContext;    // ReceiverBase, ReceiverBaseV2, their families, K40J
extern SharedAuthContext K500VAuthContext;     // ReceiverK500V
extern SharedAuthContext K500VCAAuthContext;   // ReceiverK500VCA
extern SharedAuthContext K700AuthContext;      // the K700 family

// key := SHA-1(mac, password), XOR-ed with the digest of every derivation round
// (digest := SHA-1(password, digest)). Overwrites digest on the way.
void DeriveCommandKey(CommandAuthContext& context);

// Derives the key, then leaves the keyed tag of the message in context.digest:
// SHA-1(key ^ outer pad, SHA-1(key ^ inner pad, message)), the key block being the key's 20 bytes.
void HmacSha1Sign(CommandAuthContext& context, const uint8_t* message, size_t length);

// True when the last 20 bytes of the message are the tag of the bytes before them.
// False for a message shorter than a tag.
bool HmacSha1Verify(CommandAuthContext& context, const uint8_t* message, size_t length);

// TEA, 32 cycles, on an 8-byte block in place; the block and the 16-byte key are read as
// big-endian 32-bit words.
void TeaEncrypt(const uint8_t* key, uint8_t* block);
void TeaDecrypt(const uint8_t* key, uint8_t* block);

constexpr size_t kPasswordBlockSize = 36;
// output (36 bytes): mac, two zero bytes, password, then the tag of those 16 bytes; bytes 0-7
// and 8-15 are then enciphered with TeaEncrypt under key (16 bytes).
void BuildPasswordBlock(CommandAuthContext& context, uint8_t* output, const uint8_t* key);

constexpr size_t kFixedKeyRecordSize = 10;
// Enciphers count 10-byte fixed-key records in place, block by block of 8 bytes, starting from
// the scrambler base key and stepping each key word after every block. Bytes after the last
// whole block (when count is not a multiple of 4) stay as they are.
void ScrambleFixedKey(uint8_t* records, size_t count);
// The receiver's side of ScrambleFixedKey: deciphers what it enciphered.
void UnscrambleFixedKey(uint8_t* records, size_t count);

// A fresh nonce, 0 to 32767, from a random source seeded once per process.
uint16_t NextCommandNonce();

// Writes the trailer of a command message of `length` bytes: the nonce at length - 22 (low
// byte first) and, at length - 20, the tag over bytes 0 .. length - 21, signed on a copy of
// the context. False, and nothing written, when the message is shorter than the trailer.
bool SignCommandMessage(const CommandAuthContext& context, uint8_t* message, size_t length);
bool SignCommandMessage(const CommandAuthContext& context, uint8_t* message, size_t length,
                        uint16_t nonce);
