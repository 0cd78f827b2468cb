// The signed K700 message and the CAM frame, byte by byte.
#include <gtest/gtest.h>

#include <vector>

#include "k700/K700Command.h"
#include "tests/k700/K700Rig.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds messages in memory, signs them and checks every region of the result: opcode and body, or
// CAM header and padded payload, then nonce and tag. Sign rewrites nonce and tag inside the
// message, so its bytes are copied out before it is signed again. Tags are checked with
// HmacSha1Verify on a context of their own, and CAM frames go through the same signing as plain
// commands.
Bytes Of(std::span<const uint8_t> bytes) { return Bytes(bytes.begin(), bytes.end()); }

// Opcode big-endian, zero body, nonce low byte first, the tag over every byte before it; signing
// again with the same nonce gives the same bytes, another nonce another tag.
TEST(K700Frame, OpcodeBodyNonceAndTag)
{
    const CommandAuthContext context = k700test::HostContext();
    // The plain size leaves no body: 2 bytes of opcode, 2 of nonce and 20 of tag make 24.
    K700Command status(K700Opcode::GetStatus, K700Command::kPlainSize);
    status.Sign(context, 0x1234);
    const Bytes bytes = Of(status.Bytes());
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x80, 0x02, 0x34, 0x12}));
    CommandAuthContext check = context;
    EXPECT_TRUE(HmacSha1Verify(check, bytes.data(), bytes.size()));
    CommandAuthContext other = k700test::HostContext("other");
    EXPECT_FALSE(HmacSha1Verify(other, bytes.data(), bytes.size()));

    // The message already holds a tag here; the same result shows that the old one does not enter
    // the new.
    status.Sign(context, 0x1234);
    EXPECT_EQ(Of(status.Bytes()), bytes);
    status.Sign(context, 0x1235);
    EXPECT_NE(Of(status.Tag()), Bytes(bytes.end() - 20, bytes.end()));

    K700Command rf(K700Opcode::WriteRfSettings, 42);
    // 42 bytes less opcode, nonce and tag leave 18 for the body, at bytes 2-19.
    ASSERT_EQ(rf.Body().size(), 18u);
    rf.Body()[0] = 0x6b;
    rf.Sign(context, 0x0102);
    const Bytes written = Of(rf.Bytes());
    EXPECT_EQ(written[0], 0x80);
    EXPECT_EQ(written[1], 0x00);
    EXPECT_EQ(written[2], 0x6b);
    EXPECT_EQ(Bytes(written.begin() + 3, written.begin() + 20), Bytes(17, 0));
    // The nonce follows the body directly, so its place moves with the message size: byte 20 here,
    // byte 2 above.
    EXPECT_EQ(written[20], 0x02);
    EXPECT_EQ(written[21], 0x01);
    EXPECT_EQ(rf.Nonce(), 0x0102);
    check = context;
    EXPECT_TRUE(HmacSha1Verify(check, written.data(), written.size()));
}

TEST(K700Frame, CamFrameCarriesTheApduAndItsLength)
{
    const Bytes closeMmi = {0x9F, 0x88, 0x00, 0x00};
    std::optional<K700Command> frame = CamFrame::Make(CamOpcode::PassApdu, closeMmi);
    ASSERT_TRUE(frame);
    frame->Sign(k700test::HostContext(), 7);
    const Bytes bytes = Of(frame->Bytes());
    ASSERT_EQ(bytes.size(), CamFrame::kSize);
    // CAM opcode, then the APDU length 4, both high byte first, then the APDU itself.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0x00, 0x06, 0x00, 0x04, 0x9F, 0x88, 0x00, 0x00}));
    // The payload area is 1024 bytes, from 4 to 1027, whatever the APDU's length, so the nonce
    // stays at 1028.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 1028), Bytes(1020, 0));
    EXPECT_EQ(bytes[1028], 7);
    EXPECT_EQ(bytes[1029], 0);
    CommandAuthContext check = k700test::HostContext();
    EXPECT_TRUE(HmacSha1Verify(check, bytes.data(), bytes.size()));

    // 1024 bytes fill the area exactly; one more gives no frame instead of a cut one.
    EXPECT_TRUE(CamFrame::Make(CamOpcode::PassApdu, Bytes(1024, 0x11)));
    EXPECT_FALSE(CamFrame::Make(CamOpcode::PassApdu, Bytes(1025, 0x11)));
    // A CAM command without an APDU has length 0.
    const std::optional<K700Command> identity = CamFrame::Make(CamOpcode::ReadCamIdentity);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->FirstWord(), 7);
    EXPECT_EQ(identity->Bytes()[3], 0);
}

}  // namespace
