/*
 * Compares serialised discovery messages byte for byte with hex literals, then hands the same
 * bytes back to the parsers. Each message thus goes from fields to bytes and back, and damaged
 * copies must be refused. Hex turns the literals into the vectors that the serialised bytes are
 * compared with.
 */
#include <gtest/gtest.h>

#include "core/DiscoveryMessages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes two digits at a time, so a lone last digit is dropped without notice.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(DiscoveryMessages, RequestLayoutAndParse)
{
    const auto bytes = DiscoveryRequest::Make(0x1234).Bytes();
    // The nonce goes out low byte first, 0x1234 as 34 12, and twenty more bytes follow it.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Hex("800c3412"
                                                     "072b2d4562b8c0746171fe574f557336e687549d"));
    const auto parsed = DiscoveryRequest::Parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->nonce, 0x1234);

    Bytes longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    Bytes tampered(bytes.begin(), bytes.end());
    // Changes 0x34 to 0x35 in the nonce but leaves the twenty bytes after it, so Parse has to
    // notice that the two parts no longer agree.
    tampered[2] ^= 1;
    for (const Bytes& bad : {longer, Bytes(bytes.begin(), bytes.end() - 1), tampered})
        EXPECT_FALSE(DiscoveryRequest::Parse(bad));

    const auto fresh = DiscoveryRequest::Make().Bytes();
    EXPECT_TRUE(DiscoveryRequest::Parse(fresh));
}

TEST(DiscoveryMessages, ReplyLayoutAndParse)
{
    IdentifyReply reply;
    // Here 16-bit fields go out high byte first, unlike the request's nonce: 0x0812 becomes 08 12.
    reply.typeCode = 0x0812;
    reply.dspVersion = 0x0102;
    reply.dspRevision = 0x0304;
    reply.dspMinorRevision = 0x0506;
    reply.protocolVersion = 0x0708;
    reply.protocolRevision = 0x090a;
    reply.camVersion = 0x0b0c;
    reply.camRevision = 0x0d0e;
    reply.fpgaVersion = 0x0f;
    reply.fpgaRevision = 0x10;
    reply.mac = {0x02, 0x51, 0x73, 0xab, 0x0c, 0xff};
    reply.ip = {0x0a000001, 0xffffff00, 0x0a0000fe};
    reply.commandPort = 0x1954;
    const auto bytes = reply.Bytes();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Hex("800c0812"
                                                     "010203040506"
                                                     "0708090a"
                                                     "0b0c0d0e"
                                                     "0f10"
                                                     "025173ab0cff"
                                                     "0a000001"
                                                     "ffffff00"
                                                     "0a0000fe"
                                                     "1954"));
    const auto parsed = IdentifyReply::Parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Bytes(), bytes);

    Bytes wrongOpcode(bytes.begin(), bytes.end());
    wrongOpcode[0] = 0x00;
    EXPECT_FALSE(IdentifyReply::Parse(wrongOpcode));
    // The full reply has 40 bytes, so this one is a single byte short.
    EXPECT_FALSE(IdentifyReply::Parse(std::span<const uint8_t>(bytes).first(39)));
}

}  // namespace
