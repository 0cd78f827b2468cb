/*
 * Checks the SHA-1, TEA and command signing code against fixed vectors and against its own inverse
 * operations. Most tests build a context from a MAC and a password with MakeContext, append room
 * for the trailer with Unsigned, sign, and then inspect the nonce and tag bytes or verify the
 * message again. Later tests cover the rules for MAC and password texts, the shared context
 * holder, the layout of the password block and the scrambling of the fixed key table, which
 * depends on process-wide protocol settings.
 */
#include <gtest/gtest.h>

#include <numeric>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "core/Sha1.h"

// Expected tags, keys and ciphertexts come from tests/core/signing_vectors.py, which computes
// them with hashlib's SHA-1 and a separate implementation of the derivation, tag and TEA.

namespace {

// Two lowercase digits per byte, high half first: 0x1b becomes "1b".
std::string Hex(const uint8_t* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0xF];
    }
    return text;
}

template <typename Bytes>
std::string Hex(const Bytes& bytes)
{
    return Hex(bytes.data(), bytes.size());
}

// Takes two digits at a time, so a last unpaired digit is dropped. A pair that does not start as a
// hex number makes std::stoi throw.
std::vector<uint8_t> FromHex(std::string_view text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

CommandAuthContext MakeContext(std::string_view mac, std::string_view password)
{
    CommandAuthContext context;
    // A refused MAC is reported but does not stop the caller, because this function returns a
    // value.
    EXPECT_TRUE(SetContextMac(context, mac)) << mac;
    SetContextPassword(context, password);
    return context;
}

// A message of the given bytes before the trailer, with room for the trailer.
std::vector<uint8_t> Unsigned(const std::vector<uint8_t>& prefix)
{
    std::vector<uint8_t> message = prefix;
    // The filler is not zero, so trailer bytes that signing failed to write would stand out.
    message.resize(prefix.size() + kCommandTrailerSize, 0xEE);
    return message;
}

// Long enough to span many 64-byte SHA-1 blocks. The values wrap at 256, so byte 37 is 259 - 256 =
// 3.
std::vector<uint8_t> LongBody()
{
    std::vector<uint8_t> body(1100);
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<uint8_t>(7 * i);
    }
    return body;
}

// Each text goes through three entry points that must agree: the single call, the context and the
// call that takes two pieces. The 56-byte text matters because its padding and length field no
// longer fit in the same 64-byte block and need a second one.
TEST(Sha1Test, MatchesFips180Vectors)
{
    struct Case {
        std::string data;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        // Shortened so that a failure does not print a million letters.
        SCOPED_TRACE(c.data.substr(0, 16));
        std::array<uint8_t, kSha1DigestSize> out{};
        EXPECT_EQ(Sha1(out.data(), c.data.data(), c.data.size()), 0);
        EXPECT_EQ(Hex(out), c.digest);

        Sha1Context context;
        EXPECT_EQ(context.Digest(c.data.data(), c.data.size()), 0);
        EXPECT_EQ(Hex(context.digest), c.digest);

        // The split falls inside the text: "abc" is hashed as "a" followed by "bc".
        const size_t half = c.data.size() / 2;
        // Cleared so that the digest left by the first call cannot make this check pass.
        out.fill(0);
        EXPECT_EQ(Sha1Concat(out.data(), c.data.data(), half, c.data.data() + half, c.data.size() - half), 0);
        EXPECT_EQ(Hex(out), c.digest);
    }
}

TEST(Sha1Test, EmptyInputAnswersOneAndLeavesTheOutput)
{
    std::array<uint8_t, kSha1DigestSize> out;
    // A known pattern makes any write to the output visible.
    out.fill(0x5A);
    const auto before = out;
    EXPECT_EQ(Sha1(out.data(), "x", 0), 1);
    EXPECT_EQ(Sha1Concat(out.data(), "x", 0, "y", 0), 1);
    EXPECT_EQ(out, before);

    Sha1Context context;
    ASSERT_EQ(context.Digest("abc", 3), 0);
    // An empty input must not disturb the result of the previous successful call.
    const auto last = context.digest;
    EXPECT_EQ(context.Digest("x", 0), 1);
    EXPECT_EQ(context.digest, last);
}

// Both functions work in place on one 8-byte block with a 16-byte key, so the same buffer goes
// from plaintext to ciphertext and back.
TEST(TeaTest, KnownVectorsAndDecryptUndoesEncrypt)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "41ea3a0a94baa940"},
        {"000102030405060708090a0b0c0d0e0f", "0123456789abcdef", "14f0c75d2bebd98d"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> key = FromHex(c.key);
        std::vector<uint8_t> block = FromHex(c.plain);
        TeaEncrypt(key.data(), block.data());
        EXPECT_EQ(Hex(block), c.cipher);
        TeaDecrypt(key.data(), block.data());
        EXPECT_EQ(Hex(block), c.plain);
    }
}

TEST(CommandKeyTest, DerivationMatchesIndependentVector)
{
    CommandAuthContext context = MakeContext("00-11-22-33-44-55", "secret");
    // The key depends on both the MAC and the password, so it is derived once both are set.
    DeriveCommandKey(context);
    EXPECT_EQ(Hex(context.key), "1b38566315714e144fb8b539a679399c5d0fab9d");
}

// One message to sign: the bytes before the trailer, a fixed nonce that makes the result
// repeatable, and the expected tag in hex.
struct FrameCase {
    const char* name;
    const char* mac;
    const char* password;
    std::vector<uint8_t> prefix;
    uint16_t nonce;
    const char* tag;
};

std::vector<FrameCase> FrameCases()
{
    // A two-byte type word followed by ten body bytes, 12 in all; with its trailer the message is
    // 34 bytes long.
    std::vector<uint8_t> typed = {0x00, 0x02};
    for (uint8_t i = 0; i < 10; ++i) {
        typed.push_back(i);
    }
    return {
        {"type word and body", "00-11-22-33-44-55", "secret", typed, 0x1234,
         "27b450035f9a711bfbf36d8891c685f46954c31a"},
        {"empty password", "de:ad:be:ef:00:01", "", {0xC0, 0xA8, 0x01, 0x01}, 0x7FFF,
         "e9e100f248f19648ab4f3dfdbf10069d8e3a32aa"},
        {"trailer only, long password", "DE-AD-BE-EF-00-01", "abcdefghXYZ", {}, 0,
         "756990734daab61175bc26a0aeb2518b1a0728e7"},
        {"1100-byte body", "00-11-22-33-44-55", "pw", LongBody(), 0x0102,
         "3961ada8fa4a17e2fec667de31340f0be8e1581c"},
    };
}

// The last 22 bytes are the trailer: two for the nonce, then 20 for the tag. Nonce 0x1234 is
// therefore stored as 34 12, directly before the tag.
TEST(CommandFrameTest, NonceLowByteFirstAndTagOverEverythingBefore)
{
    for (const FrameCase& c : FrameCases()) {
        SCOPED_TRACE(c.name);
        const CommandAuthContext context = MakeContext(c.mac, c.password);
        std::vector<uint8_t> message = Unsigned(c.prefix);
        const size_t n = message.size();
        ASSERT_TRUE(SignCommandMessage(context, message.data(), n, c.nonce));
        // Signing fills in the trailer and must leave the message itself as it was.
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), message.begin()));
        EXPECT_EQ(message[n - 22], c.nonce & 0xFF);
        EXPECT_EQ(message[n - 21], c.nonce >> 8);
        EXPECT_EQ(Hex(message.data() + n - 20, 20), c.tag);
        EXPECT_EQ(Hex(context.digest), std::string(40, '0'));  // the caller's context is not touched
    }
}

TEST(CommandFrameTest, TooShortForTheTrailerIsRefused)
{
    // One byte less than the trailer needs. The refusal must also leave the buffer unwritten.
    std::vector<uint8_t> message(kCommandTrailerSize - 1, 0xEE);
    EXPECT_FALSE(SignCommandMessage(MakeContext("00-11-22-33-44-55", "pw"), message.data(), message.size(), 1));
    EXPECT_EQ(message, std::vector<uint8_t>(kCommandTrailerSize - 1, 0xEE));
}

TEST(CommandFrameTest, RandomNoncesDifferWithinOneSecond)
{
    const CommandAuthContext context = MakeContext("00-11-22-33-44-55", "secret");
    std::set<uint16_t> nonces;
    std::set<std::string> tags;
    for (int i = 0; i < 64; ++i) {
        std::vector<uint8_t> message = Unsigned({0x00, 0x01, 0x42});
        // Without a nonce argument the function picks one itself.
        ASSERT_TRUE(SignCommandMessage(context, message.data(), message.size()));
        const size_t n = message.size();
        // Puts the value together again from its low byte first and its high byte second.
        const uint16_t nonce = static_cast<uint16_t>(message[n - 22] | (message[n - 21] << 8));
        EXPECT_LE(nonce, 32767);
        nonces.insert(nonce);
        tags.insert(Hex(message.data() + n - 20, 20));
        // Verification takes a context it may modify, so it works on a copy and the const original
        // serves every round.
        CommandAuthContext check = context;
        EXPECT_TRUE(HmacSha1Verify(check, message.data(), n));
    }
    // With 64 draws from 32768 values a few repeats are possible, so the bound is loose. A nonce
    // that followed the clock in seconds would give only a few distinct values and fail.
    EXPECT_GT(nonces.size(), 32u);
    // Message and key are the same in every round, so the tag depends on the nonce alone: equal
    // nonces give equal tags, and distinct ones are expected to give distinct tags.
    EXPECT_EQ(tags.size(), nonces.size());
}

TEST(CommandFrameTest, VerifyFailsForAnySingleByteFlip)
{
    const FrameCase c = FrameCases()[0];
    CommandAuthContext context = MakeContext(c.mac, c.password);
    std::vector<uint8_t> message = Unsigned(c.prefix);
    const size_t n = message.size();
    ASSERT_TRUE(SignCommandMessage(context, message.data(), n, c.nonce));
    // The unaltered message has to verify first, or the failures below would prove nothing.
    ASSERT_TRUE(HmacSha1Verify(context, message.data(), n));

    // For this 34-byte message these are the type word, the first body byte, both nonce bytes at
    // 12 and 13, and tag bytes at 14, 17, 23 and 33.
    const size_t positions[] = {0, 1, 2, n / 2, n - 22, n - 21, n - 20, n - 11, n - 1};
    for (const size_t at : positions) {
        // The lowest bit, the highest bit and all bits. None of the masks is zero, so the byte
        // really changes each time.
        for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> altered = message;
            altered[at] ^= flip;
            EXPECT_FALSE(HmacSha1Verify(context, altered.data(), n)) << "byte " << at << " ^ " << int{flip};
        }
    }
    // A password that differs only in the case of its last letter, and below it a MAC that differs
    // only in its last digit, each lead to another key.
    CommandAuthContext otherPassword = MakeContext(c.mac, "secreT");
    EXPECT_FALSE(HmacSha1Verify(otherPassword, message.data(), n));
    CommandAuthContext otherMac = MakeContext("00-11-22-33-44-56", c.password);
    EXPECT_FALSE(HmacSha1Verify(otherMac, message.data(), n));
    // A length too small to hold even a tag is answered with false.
    EXPECT_FALSE(HmacSha1Verify(context, message.data(), kCommandTagSize - 1));
}

TEST(AuthContextTest, PasswordAndMacRules)
{
    const CommandAuthContext eight = MakeContext("00-11-22-33-44-55", "abcdefgh");
    // Only the first eight characters of a password count, so the ninth is dropped, and colons in
    // the MAC are read like hyphens. Both contexts must therefore sign alike.
    const CommandAuthContext nine = MakeContext("00:11:22:33:44:55", "abcdefghi");
    EXPECT_EQ(nine.mac, eight.mac);
    EXPECT_EQ(nine.password, eight.password);
    std::vector<uint8_t> a = Unsigned({1, 2, 3});
    std::vector<uint8_t> b = a;
    SignCommandMessage(eight, a.data(), a.size(), 99);
    SignCommandMessage(nine, b.data(), b.size(), 99);
    EXPECT_EQ(a, b);

    const CommandAuthContext empty = MakeContext("00-11-22-33-44-55", "");
    EXPECT_EQ(empty.password, decltype(empty.password){});
    const CommandAuthContext shorter = MakeContext("00-11-22-33-44-55", "ab");
    // A short password is filled up with zero bytes to eight.
    EXPECT_EQ(Hex(shorter.password), "6162000000000000");
    EXPECT_EQ(Hex(eight.mac), "001122334455");

    // In order: empty, a group missing, a letter that is not a hex digit, a digit too many, no
    // separators, a misplaced separator, and a space before or after.
    const char* refused[] = {"",  "00-11-22-33-44", "00-11-22-33-44-5g", "00-11-22-33-44-555",
                             "001122334455", "0-011-22-33-44-55", " 00-11-22-33-44-55", "00-11-22-33-44-55 "};
    for (const char* text : refused) {
        // Starts from a filled context, so the check below shows that a refused text leaves the
        // earlier MAC in place.
        CommandAuthContext context = eight;
        EXPECT_FALSE(SetContextMac(context, text)) << '"' << text << '"';
        EXPECT_EQ(context.mac, eight.mac);
    }
}

TEST(AuthContextTest, SharedHolderCopiesOutAndClears)
{
    SharedAuthContext shared;
    EXPECT_TRUE(shared.SetMac("0A-0b-0C-0d-0E-0f"));
    shared.SetPassword("secret");
    // The refused text must not replace the MAC set above, which the copy taken next confirms.
    EXPECT_FALSE(shared.SetMac("not a mac"));
    CommandAuthContext copy = shared.Get();
    EXPECT_EQ(Hex(copy.mac), "0a0b0c0d0e0f");
    EXPECT_EQ(Hex(copy.password), "7365637265740000");

    // Changing the copy does not reach the holder; only Set puts it there.
    copy.password.fill('x');
    EXPECT_EQ(Hex(shared.Get().password), "7365637265740000");
    shared.Set(copy);
    EXPECT_EQ(shared.Get().password, copy.password);

    shared.Clear();
    const CommandAuthContext cleared = shared.Get();
    EXPECT_EQ(cleared.mac, decltype(cleared.mac){});
    EXPECT_EQ(cleared.password, decltype(cleared.password){});
}

// The block has 36 bytes: 16 enciphered ones holding the 6-byte MAC, two zeros and the 8-byte
// password, then a 20-byte tag.
TEST(PasswordBlockTest, LayoutDeciphersToMacZerosPasswordAndTag)
{
    CommandAuthContext context = MakeContext("00-11-22-33-44-55", "secret");
    const std::array<uint8_t, kProtocolKeySize> key = GetProtocolSettings().passwordChangeKey;
    std::array<uint8_t, kPasswordBlockSize> block{};
    BuildPasswordBlock(context, block.data(), key.data());
    EXPECT_EQ(Hex(block), "4067c5d9bed03a5af2cb7cb6c0f73da0cc032e376bbfe4499cdf3adc29c345f956832f0a");

    // The 16 bytes are two separate TEA blocks under the same key, so each is deciphered by
    // itself.
    TeaDecrypt(key.data(), block.data());
    TeaDecrypt(key.data(), block.data() + 8);
    EXPECT_EQ(Hex(block.data(), 16), "00112233445500007365637265740000");
    CommandAuthContext check = MakeContext("00-11-22-33-44-55", "secret");
    // The tag is computed over the deciphered bytes and stored as it is, so it can be compared
    // without deciphering.
    HmacSha1Sign(check, block.data(), 16);
    EXPECT_EQ(Hex(block.data() + 16, 20), Hex(check.digest));
}

TEST(ScrambleFixedKeyTest, EnciphersWholeBlocksAndNothingAround)
{
    // Bytes kept on both sides of the table to reveal a write outside it.
    constexpr size_t kGuard = 16;
    // A record has 10 bytes, so 64 records make 80 whole blocks. Three records make 30 bytes, of
    // which 24 are enciphered and the last 6 stay unchanged; zero records change nothing.
    for (const size_t count : {size_t{64}, size_t{3}, size_t{0}}) {
        SCOPED_TRACE(count);
        const size_t tableSize = count * kFixedKeyRecordSize;
        std::vector<uint8_t> buffer(kGuard + tableSize + kGuard, 0xA5);
        std::iota(buffer.begin() + kGuard, buffer.begin() + static_cast<std::ptrdiff_t>(kGuard + tableSize),
                  uint8_t{0});
        const std::vector<uint8_t> before = buffer;
        ScrambleFixedKey(buffer.data() + kGuard, count);

        size_t changed = 0;
        for (size_t i = 0; i < buffer.size(); ++i) {
            changed += buffer[i] != before[i] ? 1 : 0;
        }
        // Integer division rounds down to whole 8-byte blocks.
        const size_t enciphered = tableSize / 8 * 8;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + kGuard, before.begin()));
        EXPECT_TRUE(std::equal(buffer.begin() + kGuard + enciphered, buffer.end(),
                               before.begin() + kGuard + enciphered));
        EXPECT_GE(changed, enciphered * 9 / 10);  // a ciphertext byte equals its plaintext 1 time in 256
        if (count == 64) {
            EXPECT_EQ(enciphered, 640u);
            std::array<uint8_t, kSha1DigestSize> digest{};
            Sha1(digest.data(), buffer.data() + kGuard, tableSize);
            EXPECT_EQ(Hex(digest), "6242ea3db6ab3e6b771ece10a53201fffb8960a2");
        }
    }
}

TEST(ScrambleFixedKeyTest, EachBlockUnderItsOwnWorkingKeyFromTheSetting)
{
    // All blocks start out equal, so a key used twice would show up as a repeated ciphertext and
    // leave fewer than 80 distinct ones.
    std::vector<uint8_t> table(640, 0x3C);
    ScrambleFixedKey(table.data(), 64);
    std::set<std::string> blocks;
    for (size_t i = 0; i < table.size(); i += 8) {
        blocks.insert(Hex(table.data() + i, 8));
    }
    EXPECT_EQ(blocks.size(), 80u);

    // The settings are shared by the whole process, so they are saved here and put back before the
    // final check.
    const ProtocolSettings saved = GetProtocolSettings();
    ProtocolSettings changed = saved;
    // A single changed bit in the base key is enough to change the very first block.
    changed.scramblerBaseKey[15] ^= 1;
    SetProtocolSettings(changed);
    std::vector<uint8_t> other(640, 0x3C);
    ScrambleFixedKey(other.data(), 64);
    SetProtocolSettings(saved);
    EXPECT_NE(Hex(other.data(), 8), Hex(table.data(), 8));
}

}  // namespace
