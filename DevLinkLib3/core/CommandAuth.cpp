/*
 * Signs and checks command messages with a keyed tag, and enciphers the blocks that carry
 * passwords and fixed keys. Signing starts from a context holding a MAC and a password:
 * DeriveCommandKey turns these into the key, HmacSha1Sign hashes the message under it, and the tag
 * is left in the context's digest, from where SignCommandMessage copies it behind the nonce.
 * BuildPasswordBlock joins both halves, since it tags its plain text and then enciphers it with
 * TEA. The shared contexts and the nonce generator are guarded by mutexes, and signing runs on a
 * private copy of a context.
 */
#include "core/CommandAuth.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <random>

#include "core/ProtocolSettings.h"
#include "core/SecureWipe.h"

SharedAuthContext FamilyAuthContext;
SharedAuthContext K500VAuthContext;
SharedAuthContext K500VCAAuthContext;
SharedAuthContext K700AuthContext;

namespace {

constexpr uint32_t kTeaDelta = 0x9E3779B9;
constexpr int kTeaCycles = 32;
constexpr uint16_t kNonceMaximum = 32767;

// Bytes 01 02 03 04 give 0x01020304. Each byte is widened to uint32_t before its shift; as a plain
// int, a first byte of 0x80 or more would be shifted into the sign bit.
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

void WriteBigEndian32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// The four key words of a TEA key; wiped when it goes out of scope.
struct TeaKey {
    explicit TeaKey(const uint8_t* key)
    {
        for (size_t i = 0; i < words.size(); ++i) {
            words[i] = ReadBigEndian32(key + 4 * i);
        }
    }
    ~TeaKey() { SecureWipe(words.data(), sizeof words); }
    TeaKey(const TeaKey&) = delete;
    TeaKey& operator=(const TeaKey&) = delete;

    std::array<uint32_t, 4> words{};
};

// Gives 0 to 15, or -1 for any other character, so callers test for a negative result; 'b' and 'B'
// both give 11.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

CommandAuthContext::~CommandAuthContext()
{
    // The record holds nothing but byte arrays, so it can be wiped as one block of memory. The
    // working copies made for signing rely on this to leave no password or key behind.
    SecureWipe(this, sizeof *this);
}

bool SetContextMac(CommandAuthContext& context, std::string_view macText)
{
    // Six pairs of three characters, less the separator that the last pair lacks: 6 * 3 - 1 = 17.
    constexpr size_t kTextLength = kAuthMacSize * 3 - 1;
    if (macText.size() != kTextLength) {
        return false;
    }
    // Parsed into a local array first, so that a bad digit in a later pair cannot leave
    // context.mac half written.
    std::array<uint8_t, kAuthMacSize> mac{};
    for (size_t i = 0; i < kAuthMacSize; ++i) {
        const int high = HexDigit(macText[3 * i]);
        const int low = HexDigit(macText[3 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // The last pair has no separator: for i = 5 the index would be 17, one past the end of the
        // text.
        if (i + 1 < kAuthMacSize && HexDigit(macText[3 * i + 2]) >= 0) {
            return false;  // a separator must not be a digit
        }
        mac[i] = static_cast<uint8_t>(high * 16 + low);
    }
    context.mac = mac;
    return true;
}

void SetContextPassword(CommandAuthContext& context, std::string_view password)
{
    // Cleared first, so that a short password does not keep the tail of a longer one set before
    // it.
    context.password.fill(0);
    const size_t used = std::min(password.size(), kAuthPasswordSize);
    std::copy_n(password.begin(), used, context.password.begin());
}

CommandAuthContext SharedAuthContext::Get() const
{
    // The copy that is returned is made while the lock is still held, so it cannot mix an old MAC
    // with a new password.
    std::lock_guard lock(mutex);
    return context;
}

void SharedAuthContext::Set(const CommandAuthContext& newContext)
{
    std::lock_guard lock(mutex);
    context = newContext;
}

bool SharedAuthContext::SetMac(std::string_view macText)
{
    std::lock_guard lock(mutex);
    return SetContextMac(context, macText);
}

void SharedAuthContext::SetPassword(std::string_view password)
{
    std::lock_guard lock(mutex);
    SetContextPassword(context, password);
}

void SharedAuthContext::Clear()
{
    std::lock_guard lock(mutex);
    SecureWipe(&context, sizeof context);
}

void DeriveCommandKey(CommandAuthContext& context)
{
    auto& digest = context.digest;
    Sha1Concat(digest.data(), context.mac.data(), context.mac.size(), context.password.data(),
               context.password.size());
    // The first digest is the starting value of the key; the rounds below fold their digests into
    // it.
    context.key = digest;
    for (int round = 0; round < kKeyDerivationRounds; ++round) {
        // digest is both an input and the output here, so Sha1Concat must have taken in its inputs
        // before it writes the result.
        Sha1Concat(digest.data(), context.password.data(), context.password.size(), digest.data(),
                   digest.size());
        for (size_t i = 0; i < context.key.size(); ++i) {
            context.key[i] ^= digest[i];
        }
    }
}

void HmacSha1Sign(CommandAuthContext& context, const uint8_t* message, size_t length)
{
    // Derived anew for each signature, so a MAC or password changed since the last one takes
    // effect without further steps.
    DeriveCommandKey(context);
    std::array<uint8_t, kAuthKeySize> pad{};
    std::array<uint8_t, kSha1DigestSize> inner{};
    for (size_t i = 0; i < pad.size(); ++i) {
        pad[i] = context.key[i] ^ kTagInnerPad;
    }
    Sha1Concat(inner.data(), pad.data(), pad.size(), message, length);
    for (size_t i = 0; i < pad.size(); ++i) {
        pad[i] = context.key[i] ^ kTagOuterPad;
    }
    Sha1Concat(context.digest.data(), pad.data(), pad.size(), inner.data(), inner.size());
    // XOR-ing the pad with its constant would give the key back, so it is wiped like the key
    // itself.
    SecureWipe(pad.data(), pad.size());
    SecureWipe(inner.data(), inner.size());
}

bool HmacSha1Verify(CommandAuthContext& context, const uint8_t* message, size_t length)
{
    // Without this check the subtraction below would wrap around to a huge length.
    if (length < kCommandTagSize) {
        return false;
    }
    const size_t signedLength = length - kCommandTagSize;
    HmacSha1Sign(context, message, signedLength);
    // CRYPTO_memcmp takes the same time wherever the first difference lies, which memcmp does not
    // promise.
    return CRYPTO_memcmp(context.digest.data(), message + signedLength, kCommandTagSize) == 0;
}

void TeaEncrypt(const uint8_t* key, uint8_t* block)
{
    const TeaKey k(key);
    uint32_t v0 = ReadBigEndian32(block);
    uint32_t v1 = ReadBigEndian32(block + 4);
    uint32_t sum = 0;
    for (int cycle = 0; cycle < kTeaCycles; ++cycle) {
        sum += kTeaDelta;
        // The second line already uses the new v0, which is why TeaDecrypt has to undo v1 before
        // v0.
        v0 += ((v1 << 4) + k.words[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k.words[1]);
        v1 += ((v0 << 4) + k.words[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k.words[3]);
    }
    WriteBigEndian32(block, v0);
    WriteBigEndian32(block + 4, v1);
}

void TeaDecrypt(const uint8_t* key, uint8_t* block)
{
    const TeaKey k(key);
    uint32_t v0 = ReadBigEndian32(block);
    uint32_t v1 = ReadBigEndian32(block + 4);
    // The value sum has after the last encryption cycle, modulo 2^32: 0x9E3779B9 * 32 gives
    // 0xC6EF3720.
    uint32_t sum = kTeaDelta * static_cast<uint32_t>(kTeaCycles);
    for (int cycle = 0; cycle < kTeaCycles; ++cycle) {
        v1 -= ((v0 << 4) + k.words[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k.words[3]);
        v0 -= ((v1 << 4) + k.words[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k.words[1]);
        sum -= kTeaDelta;
    }
    WriteBigEndian32(block, v0);
    WriteBigEndian32(block + 4, v1);
}

void BuildPasswordBlock(CommandAuthContext& context, uint8_t* output, const uint8_t* key)
{
    std::copy(context.mac.begin(), context.mac.end(), output);
    output[6] = 0;
    output[7] = 0;
    std::copy(context.password.begin(), context.password.end(), output + 8);
    // The tag covers the 16 plain bytes, so it must be computed before they are enciphered; the
    // tag itself stays unenciphered at bytes 16 to 35.
    HmacSha1Sign(context, output, 16);
    std::copy(context.digest.begin(), context.digest.end(), output + 16);
    TeaEncrypt(key, output);
    TeaEncrypt(key, output + 8);
}

namespace {

// Runs the cipher over every whole 8-byte block of the records under the scrambler's working
// key, which steps after each block.
void WalkFixedKeyBlocks(uint8_t* records, size_t count, void (*cipher)(const uint8_t*, uint8_t*))
{
    std::array<uint8_t, kProtocolKeySize> working = GetProtocolSettings().scramblerBaseKey;
    // Blocks run across record borders: 4 records are 40 bytes and give 5 blocks, while 3 records
    // are 30 bytes and give 3 blocks with 6 bytes left over.
    const size_t blocks = count * kFixedKeyRecordSize / 8;
    for (size_t block = 0; block < blocks; ++block) {
        // The working key depends on the block's position and not on the data, so the same walk
        // with the other cipher function undoes this one.
        cipher(working.data(), records + 8 * block);
        for (size_t word = 0; word < working.size(); word += 4) {
            WriteBigEndian32(working.data() + word,
                             ReadBigEndian32(working.data() + word) + kScramblerKeyStep);
        }
    }
    SecureWipe(working.data(), working.size());
}

}  // namespace

void ScrambleFixedKey(uint8_t* records, size_t count) { WalkFixedKeyBlocks(records, count, &TeaEncrypt); }

void UnscrambleFixedKey(uint8_t* records, size_t count) { WalkFixedKeyBlocks(records, count, &TeaDecrypt); }

uint16_t NextCommandNonce()
{
    static std::mutex nonceMutex;
    static std::mt19937 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(),
                           device()};
        return std::mt19937(seed);
    }();
    std::uniform_int_distribution<uint16_t> range(0, kNonceMaximum);
    // Drawing a number changes the generator's state, so draws from several threads must take
    // turns.
    std::lock_guard lock(nonceMutex);
    return range(generator);
}

bool SignCommandMessage(const CommandAuthContext& context, uint8_t* message, size_t length)
{
    return SignCommandMessage(context, message, length, NextCommandNonce());
}

bool SignCommandMessage(const CommandAuthContext& context, uint8_t* message, size_t length,
                        uint16_t nonce)
{
    if (length < kCommandTrailerSize) {
        return false;
    }
    const size_t tagAt = length - kCommandTagSize;
    // The nonce must be in place before signing, because the tag covers it: 0x1234 is stored as 34
    // 12.
    message[tagAt - 2] = static_cast<uint8_t>(nonce & 0xFF);
    message[tagAt - 1] = static_cast<uint8_t>(nonce >> 8);
    CommandAuthContext working = context;
    HmacSha1Sign(working, message, tagAt);
    std::copy(working.digest.begin(), working.digest.end(), message + tagAt);
    return true;
}
