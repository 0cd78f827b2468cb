// The five older models that only broadcast their status: identified, listed, never driven.
#include <gtest/gtest.h>

#include <typeindex>

#include "core/ProtocolSettings.h"
#include "core/ReceiverFactory.h"
#include "selfcontained/LegacyReceiver.h"

namespace {

// Six different bytes, so a MAC read from a wrong offset gives a different text.
constexpr uint8_t kMac[] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};

// A status broadcast of an older receiver: the carrier frequency word at 0-1 (34 12: 4660), the
// type code at 32, the MAC at 48-53 and another at 34-39 that must not be read.
std::vector<uint8_t> Broadcast(uint8_t typeCode, size_t length = 64)
{
    // The length must be at least 40, since the bytes at 34-39 are written without a check; only
    // the MAC at 48 is cut to fit.
    std::vector<uint8_t> bytes(length, 0);
    // The low byte comes first: 0x34 + 0x12 * 256 = 52 + 4608 = 4660.
    bytes[0] = 0x34;
    bytes[1] = 0x12;
    bytes[32] = typeCode;
    for (size_t i = 0; i < 6; ++i) bytes[34 + i] = 0x99;
    for (size_t i = 0; i < 6 && 48 + i < length; ++i) bytes[48 + i] = kMac[i];
    return bytes;
}

// What one model must show. An empty carrierText means that the model gives no text for the
// carrier frequency, though the broadcast carries the word.
struct LegacyCase {
    std::type_index type;
    uint8_t typeCode;
    const char* model;
    const char* name;
    const char* pidRows;
    const char* carrierText;
};

const LegacyCase kLegacyCases[] = {
    {typeid(ReceiverM40V), 0x44, "8", "M40V", "32", ""},
    {typeid(ReceiverM40), 0x43, "5", "M40", "16", ""},
    {typeid(ReceiverK40V), 0x34, "6", "K40V", "32", "4660.000000"},
    {typeid(ReceiverK40_V3), 0x33, "4", "K40 V3", "16", "4660.000000"},
    {typeid(ReceiverK40_V2_1), 0x32, "3", "K40 V2.1", "32", ""},
};

TEST(LegacyReceivers, IdentifiedFromTheirBroadcastAndNeverDriven)
{
    const std::array<uint8_t, 16> key = GetProtocolSettings().passwordChangeKey;
    for (const LegacyCase& c : kLegacyCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> broadcast = Broadcast(c.typeCode);
        // The sender's address given here becomes the receiver's current address, which the reply
        // checks further down rely on.
        std::unique_ptr<ReceiverDevice> receiver = ReceiverFactory().CreateFromReply(broadcast, "10.0.0.7", 6516, true);
        ASSERT_NE(receiver, nullptr);
        EXPECT_EQ(std::type_index(typeid(*receiver)), c.type);
        EXPECT_EQ(receiver->GetParam(DEVICE_TYPE, false)->Text(), c.model);
        // The type is held as a number and turned into a name only when formatted: 8 becomes M40V.
        EXPECT_EQ(receiver->FormatParamValue(DEVICE_TYPE, receiver->GetParam(DEVICE_TYPE, false)->AsShort()), c.name);
        EXPECT_EQ(receiver->GetParam(SIZE_PID_LIST, false)->Text(), c.pidRows);
        // The MAC must come out the same whether read from a datagram or from the stored
        // parameter, and the 0x99 bytes at 34-39 must show in neither.
        EXPECT_EQ(receiver->IdentityFieldText(RECEIVER_MAC, broadcast), "0a-1b-2c-3d-4e-5f");
        EXPECT_EQ(receiver->GetParam(RECEIVER_MAC, false)->Text(), "0a-1b-2c-3d-4e-5f");
        EXPECT_TRUE(receiver->GetParam(DSP_VERSION, false)->IsValid());
        EXPECT_EQ(receiver->StatusFieldText(CARRIER_FREQUENCY, broadcast.data(), 0), c.carrierText);
        EXPECT_EQ(receiver->StatusFieldText(SIGNAL_LOCK, broadcast.data(), 0), "");

        // No ports, so no command socket; every command false, the login true without a datagram.
        EXPECT_EQ(receiver->GetCommandPortCount(), 0);
        EXPECT_EQ(receiver->GetCommandPort(3, false), 0);
        EXPECT_TRUE(receiver->Login("secret"));
        std::array<uint8_t, kStatusBufferSize> buffer{};
        EXPECT_FALSE(receiver->RequestStatus(buffer.data(), 10));
        EXPECT_FALSE(receiver->CheckConnection(10));
        EXPECT_FALSE(receiver->ApplyConfig(0));
        EXPECT_FALSE(receiver->ReadConfiguration());
        EXPECT_FALSE(receiver->Reboot());
        EXPECT_FALSE(receiver->ChangePassword("new", key));
        EXPECT_FALSE(receiver->ReadCamInfo());
        EXPECT_FALSE(receiver->SetTableValue(PID, 0, "100"));
        EXPECT_FALSE(receiver->GetTableValue(PID, 0, false)->IsValid());
        EXPECT_FALSE(receiver->SocketsOpen());

        // Its own broadcasts only, and only from its current address.
        ASSERT_TRUE(receiver->SetParam(RECEIVER_IP, "10.0.0.8"));
        std::vector<uint8_t> otherMac = broadcast;
        // Byte 53 is the last of the MAC, so a comparison that stops one byte early would let this
        // datagram through.
        otherMac[53] ^= 0xff;
        std::vector<uint8_t> otherType = broadcast;
        // Flipping the lowest bit can give the code of another listed model (0x33 becomes 0x32),
        // so a known type code is not enough: it must be this receiver's own.
        otherType[32] ^= 0x01;
        EXPECT_TRUE(receiver->CheckReplySender("10.0.0.7", broadcast));
        EXPECT_FALSE(receiver->CheckReplySender("10.0.0.8", broadcast));
        EXPECT_FALSE(receiver->CheckReplySender("10.0.0.7", otherMac));
        EXPECT_FALSE(receiver->CheckReplySender("10.0.0.7", otherType));

        // The reset stages the network too, whatever it is told.
        receiver->ResetToDefaults(false);
        // The argument was false, yet the address is reset and marked dirty; a K500V keeps its
        // network in the same call.
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, true)->Text(), "0.0.0.0");
        EXPECT_EQ(receiver->GetParam(BROADCAST_STATUS_PORT, true)->Text(), "0");
        EXPECT_TRUE(receiver->IsDirty(RECEIVER_IP));
    }
}

TEST(LegacyReceivers, AnotherModelsDatagramIdentifiesNothing)
{
    // 0x43 is the code of the M40. Built directly, the object exists but has no device type; made
    // through ConstructorOf, there is no object at all.
    ReceiverM40V wrongType(Broadcast(0x43));
    EXPECT_FALSE(wrongType.GetParam(DEVICE_TYPE, false)->IsValid());
    EXPECT_EQ(ConstructorOf<ReceiverM40V>()(Broadcast(0x43)), nullptr);
    // The MAC fills bytes 48 to 53, so 54 bytes is the shortest broadcast that holds it whole; at
    // 53 its last byte is missing.
    EXPECT_EQ(ConstructorOf<ReceiverM40V>()(Broadcast(0x44, 53)), nullptr);
    EXPECT_NE(ConstructorOf<ReceiverM40V>()(Broadcast(0x44, 54)), nullptr);
}

}  // namespace
