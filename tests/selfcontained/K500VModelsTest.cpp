// The K500V and K500VCA as objects: what sets the twins apart, what they are made from, and the
// texts of their 136-byte status report.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "core/DiscoveryMessages.h"
#include "core/ReceiverFactory.h"
#include "selfcontained/ReceiverK500V.h"
#include "selfcontained/ReceiverK500VCA.h"
#include "tests/selfcontained/K500VRig.h"

namespace {

using familytest::B;
using familytest::W;
using k500vtest::kK500VCACode;
using k500vtest::kK500VCode;
using k500vtest::Report;

// Probes each id from 0 up to but not including MAX_RECEIVER_PARAM with HasParam, so the result
// depends on which parameters the model supports and not on whether they hold a value yet.
int SupportedCount(const ReceiverDevice& receiver)
{
    int count = 0;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) count += receiver.HasParam(id) ? 1 : 0;
    return count;
}

// The report decoded as the poll thread decodes it, from the receiver's own address.
void Decode(ReceiverDevice& receiver, const std::vector<uint8_t>& report)
{
    // The address has to be set before the packet is offered, because a report is taken by its
    // sender's address. A failed ASSERT here leaves only this helper, so the calling test runs on
    // and its later checks fail too.
    ASSERT_TRUE(receiver.SetCurrentParam(RECEIVER_IP, "127.0.0.9"));
    ASSERT_TRUE(receiver.AcceptStatusPacket("127.0.0.9", report));
    receiver.DecodeStatus();
}

// Builds both twins from the same pokes and compares each with its row of expected traits, first
// as constructed and then after decoding a status report. A second pass compares the parameter
// attributes of the two models, so a difference that is not listed as a trait fails the test.
TEST(K500VModels, TwinsDifferOnlyInTheirTraits)
{
    struct Twin {
        const char* name;
        // Returns the common base, so one loop can drive both classes; the concrete type is known
        // only to the lambda in the row.
        std::function<std::unique_ptr<K500VTwin>(std::span<const uint8_t>)> make;
        uint8_t typeCode;
        const char* model;
        // The two counts, 83 and 84, differ by CAM_STATUS alone, which the K500VCA has and the
        // K500V lacks.
        int supported;
        bool camStatus;
        // The word at 116 is the lowest: 4 * 2^48 + 3 * 2^32 + 2 * 2^16 + 1 = 1125912791875585.
        const char* packetsOut;  // the total of the words 4, 3, 2, 1 at 122, 120, 118, 116; "" unset
        // The word counts tenths of a MHz. Read unsigned, 40000 gives 4000 MHz; read as a signed
        // 16-bit word it is 40000 - 65536 = -25536, which truncates to -2553 MHz. The twins differ
        // in this reading for CARRIER_FREQUENCY only: LBAND_FREQUENCY is 4000 on both.
        const char* frequency;   // the L-band word 40000 with offset 0
    };
    const Twin twins[] = {
        {"K500V", [](auto d) { return std::make_unique<ReceiverK500V>(d); }, kK500VCode, "26", 83, false, "",
         "4000 MHz (0 kHz)"},
        {"K500VCA", [](auto d) { return std::make_unique<ReceiverK500VCA>(d); }, kK500VCACode, "27", 84, true,
         "1125912791875585", "-2553 MHz (0 kHz)"},
    };
    for (const Twin& t : twins) {
        SCOPED_TRACE(t.name);
        const std::vector<uint8_t> report =
            Report(t.typeCode, {W(62, 40000), W(116, 1), W(118, 2), W(120, 3), W(122, 4), B(99, 3)});
        std::unique_ptr<K500VTwin> receiver = t.make(report);
        // These four checks come before Decode, so they show what the constructor alone takes from
        // the report.
        EXPECT_EQ(receiver->GetTypeCode(), t.typeCode);
        EXPECT_EQ(receiver->GetParam(DEVICE_TYPE, false)->Text(), t.model);
        EXPECT_EQ(SupportedCount(*receiver), t.supported);
        EXPECT_EQ(receiver->HasParam(CAM_STATUS), t.camStatus);
        Decode(*receiver, report);
        const ParamValue* packetsOut = receiver->GetParam(TOTAL_ETHERNET_PACKETS_OUT, false);
        EXPECT_EQ(packetsOut->IsValid(), *t.packetsOut != '\0');
        EXPECT_EQ(packetsOut->Text(), t.packetsOut);
        EXPECT_EQ(receiver->GetParam(CARRIER_FREQUENCY, false)->Text(), t.frequency);
        EXPECT_EQ(receiver->GetParam(LBAND_FREQUENCY, false)->Text(), "4000");
        // Byte 99 carries the 3 in both reports, but only the K500VCA has a parameter to show it
        // in.
        EXPECT_EQ(receiver->GetParam(CAM_STATUS, false)->Text(), t.camStatus ? "3" : "");
    }
    const ReceiverK500V k500v(Report(kK500VCode));
    const ReceiverK500VCA k500vca(Report(kK500VCACode));
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        // CAM_STATUS is the one parameter whose support differs, so its attributes are left out of
        // the comparison.
        if (id == CAM_STATUS) continue;
        EXPECT_EQ(k500v.Attributes(id), k500vca.Attributes(id)) << ReceiverParamName(id);
    }
}

// The identity comes from a whole status report of the model only. A report of the other twin, a
// report cut short and an IdentifyReply (whose byte 32 is a mask byte, here equal to the code by
// chance) make an object with its attribute words and tables but no identity; the factory makes
// nothing of the last two (the first is the other twin's).
TEST(K500VModels, IdentityOnlyFromTheModelsOwnStatusReport)
{
    // Bytes 4 and 5 give FPGA version 3 and revision 9. Byte 33 holds two DSP numbers, one in each
    // nibble: 0x4b is version 4 and revision 11.
    const std::vector<uint8_t> own = Report(kK500VCode, {B(4, 3), B(5, 9), B(33, 0x4b)});
    ReceiverK500V receiver(own);
    const std::pair<int, const char*> identity[] = {
        {DEVICE_TYPE, "26"},         {RECEIVER_MAC, k500vtest::kMacText}, {DSP_VERSION, "4"},
        {DSP_REVISION, "11"},        {FPGA_VERSION, "3"},                 {FPGA_REVISION, "9"},
        {SIZE_VPROGRAM_LIST, "12"},  {SIZE_PROGRAM_GUIDE, "300"},         {SIZE_AUDIO_PID_LIST, "16"}};
    for (const auto& [id, text] : identity) EXPECT_EQ(receiver.GetParam(id, false)->Text(), text) << id;
    // Values filled in by the constructor must not count as changes waiting to be sent or shown,
    // so the parameter starts out not dirty.
    EXPECT_FALSE(receiver.IsDirty(DEVICE_TYPE));

    IdentifyReply identify{};
    identify.typeCode = kK500VCode;
    const auto identifyBytes = identify.Bytes();
    std::vector<uint8_t> identifyReply(identifyBytes.begin(), identifyBytes.end());
    // A status report has its type code at this offset, so a check of byte 32 alone would accept
    // this reply as a K500V report.
    identifyReply[32] = kK500VCode;
    std::vector<uint8_t> cutShort = own;
    // Only the last byte goes; the type code, the MAC and the version bytes are all still there,
    // so the length alone has to rule the report out.
    cutShort.pop_back();
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        // Passed to the factory as its last argument: true for datagrams offered as status
        // reports, false for the IdentifyReply.
        bool statusFlag;
    };
    const Case cases[] = {{"the other twin's report", Report(kK500VCACode), true},
                          {"a report cut short", cutShort, true},
                          {"an IdentifyReply", identifyReply, false}};
    const ReceiverFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiverK500V made(c.datagram);
        EXPECT_FALSE(made.Identified());
        // The full parameter set is present even without an identity, since it belongs to the
        // class and not to the datagram.
        EXPECT_EQ(SupportedCount(made), 83);
        for (int id : {DEVICE_TYPE, RECEIVER_MAC, DSP_VERSION, FPGA_VERSION, SIZE_VPROGRAM_LIST})
            EXPECT_FALSE(made.GetParam(id, false)->IsValid()) << id;
        // Index 11 is the last of 12 entries counted from 0. The write succeeds although
        // SIZE_VPROGRAM_LIST has no valid value, so the table's size does not depend on the
        // identity.
        EXPECT_TRUE(made.SetTableValue(VPROGRAM_NUMBER, 11, "5"));
        // The other twin's report is a proper report of a K500VCA, for which the factory has a
        // class, so expecting nullptr would be wrong there.
        if (c.datagram[32] != kK500VCode) continue;
        EXPECT_EQ(factory.CreateFromReply(c.datagram, "127.0.0.9", 0, c.statusFlag), nullptr);
    }

    // The type_index wraps a type_info so that it can be stored in a pair and compared by value.
    for (const auto& [code, type] : {std::pair{kK500VCode, std::type_index(typeid(ReceiverK500V))},
                                     std::pair{kK500VCACode, std::type_index(typeid(ReceiverK500VCA))}}) {
        const std::unique_ptr<ReceiverDevice> found = factory.CreateFromReply(Report(code), "127.0.0.9", 0, true);
        ASSERT_NE(found, nullptr);
        // typeid of the dereferenced pointer gives the dynamic type, which tells the twins apart
        // behind the base pointer; the ASSERT above keeps a null pointer from being dereferenced.
        EXPECT_EQ(std::type_index(typeid(*found)), type);
        EXPECT_EQ(found->GetParam(RECEIVER_MAC, false)->Text(), k500vtest::kMacText);
        EXPECT_TRUE(found->RequestsStatus());
    }
}

TEST(K500VModels, PortsAndTheCamOperations)
{
    ReceiverK500VCA receiver(Report(kK500VCACode));
    // With 19 ports the valid indexes run from 0 to 18, so 19 and -1 below lie just outside the
    // range on either side and yield port 0.
    EXPECT_EQ(receiver.GetCommandPortCount(), 19);
    EXPECT_EQ(receiver.GetCommandPort(CommandChannel::ContentV, false), 39315);
    EXPECT_EQ(receiver.GetCommandPort(CommandChannel::Status, true), 8209);
    EXPECT_EQ(receiver.GetCommandPort(19, false), 0);
    EXPECT_EQ(receiver.GetCommandPort(-1, false), 0);
    // Having CAM_STATUS does not bring the CAM dialogue with it: each of these calls returns false
    // on this receiver, which is built from a report and not opened.
    EXPECT_FALSE(receiver.ReadCamInfo());
    EXPECT_FALSE(receiver.EnterCamMenu());
    EXPECT_FALSE(receiver.CloseMmi());
    EXPECT_FALSE(receiver.ReadMmiObject());
    EXPECT_FALSE(receiver.AnswerMmiMenu(1));
    EXPECT_FALSE(receiver.AnswerMmiList(1));
    EXPECT_FALSE(receiver.CancelMmiMenu());
    EXPECT_FALSE(receiver.AnswerMmiEnquiry("1234"));
}

// Written to the word at 80, this value selects another layout for the status. With it, bit 0 of
// byte 67 is enough for lock, bit 1 is inversion, bit 2 serves both LNB fault and pilots, and C/N
// counts tenths. Without it, lock needs bits 0 and 1, inversion is bit 4, LNB fault is bit 5, and
// C/N counts hundredths.
constexpr int kMarker = 0x5555;

// Each row pokes a fresh K500VCA report and asks StatusFieldText for one field, without accepting
// a packet or storing a value. Where several fields share a byte or word, the same poke is
// repeated in a row for each of them.
TEST(K500VStatusReport, FieldTexts)
{
    struct Case {
        const char* what;
        std::vector<familytest::Poke> pokes;
        int id;
        std::string expected;
    };
    // The signal level is reported only under lock: -50 in the word at 70 reads as -50 dBm with
    // this poke and as -100 without it.
    const auto locked = B(67, 0x03);  // without the marker: bits 0 and 1
    // The percentage is not a straight line from -80 to -20 dBm: that would give 10 at -74, where
    // 2 is expected. The word 250 at 74 serves two rates, as 250e-7 for VBER and 250e-6 for PER.
    // The carrier offset is printed beside the frequency, not added to it. The sign of the LO word
    // goes to CARRIER_OVER_LO and its size to LO_FREQUENCY. Packet totals are unsigned 64-bit with
    // the top word last: 65535 * 2^48 + 65535 exceeds the signed range.
    const Case cases[] = {
        {"marker bit 0 locks", {W(80, kMarker), B(67, 0x01)}, SIGNAL_LOCK, "1"},
        {"no marker, bit 0 alone", {B(67, 0x01)}, SIGNAL_LOCK, "0"},
        {"no marker, bits 0 and 1", {B(67, 0x03)}, DATA_LOCK, "1"},
        {"marker bit 2: LNB fault", {W(80, kMarker), B(67, 0x04)}, LNB_FAULT, "1"},
        {"marker bit 2: pilots", {W(80, kMarker), B(67, 0x04)}, PILOT_SYMBOL_FLAG, "1"},
        {"no marker, bit 5: LNB fault", {B(67, 0x20)}, LNB_FAULT, "1"},
        {"marker bit 1: inversion", {W(80, kMarker), B(67, 0x02)}, SPECTRAL_INVERSION_FLAG, "1"},
        {"no marker, bit 4: inversion", {B(67, 0x10)}, SPECTRAL_INVERSION_FLAG, "1"},
        {"frame length bit 3", {B(67, 0x08)}, FRAME_LENGTH, "1"},
        {"-50 dBm", {locked, W(70, -50)}, SIGNAL_STRENGTH_AS_DBM, "-50"},
        {"-50 dBm in percent", {locked, W(70, -50)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "50.000000"},
        {"-80 dBm", {locked, W(70, -80)}, SIGNAL_STRENGTH_AS_DBM, "-80"},
        {"-80 dBm in percent", {locked, W(70, -80)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.000000"},
        {"-74 dBm in percent", {locked, W(70, -74)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "2.000000"},
        {"-20 dBm in percent", {locked, W(70, -20)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "100.000000"},
        {"level 7", {locked, W(70, 7)}, SIGNAL_STRENGTH_AS_DBM, "100"},
        {"not locked", {W(70, -50)}, SIGNAL_STRENGTH_AS_DBM, "-100"},
        {"not locked in percent", {W(70, -50)}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.0"},
        {"C/N tenths with the marker", {W(80, kMarker), W(72, 123)}, CARRIER_TO_NOISE, "12.300000"},
        {"C/N hundredths without", {W(72, 123)}, CARRIER_TO_NOISE, "1.230000"},
        {"VBER", {W(74, 250)}, VBER, "2.50e-05"},
        {"PER", {W(74, 250)}, PER, "2.50e-04"},
        {"offset below zero", {W(62, 12345), W(68, -350)}, CARRIER_FREQUENCY, "1234 MHz (-350 kHz)"},
        {"offset zero", {W(62, 12345)}, CARRIER_FREQUENCY, "1234 MHz (0 kHz)"},
        {"offset above zero", {W(62, 12345), W(68, 120)}, CARRIER_FREQUENCY, "1234 MHz (+120 kHz)"},
        {"offset", {W(68, -350)}, FREQUENCY_OFFSET, "-350"},
        {"L-band", {W(62, 12345)}, LBAND_FREQUENCY, "1234"},
        {"LO below the carrier", {W(134, -10000)}, LO_FREQUENCY, "10000"},
        {"LO below the carrier flag", {W(134, -10000)}, CARRIER_OVER_LO, "0"},
        {"LO above the carrier", {W(134, 10000)}, LO_FREQUENCY, "10000"},
        {"LO above the carrier flag", {W(134, 10000)}, CARRIER_OVER_LO, "1"},
        {"code 30", {B(66, 30)}, MODCOD, "29"},
        {"code 18 MODCOD", {B(66, 18)}, MODCOD, "0"},
        {"code 18 Viterbi", {B(66, 18)}, VITERBI_RATE, "2"},
        {"0x85 LNB power", {B(64, 0x85)}, LNB_POWER, "1"},
        {"0x85 band", {B(64, 0x85)}, BAND, "1"},
        {"0x85 signal type", {B(64, 0x85)}, DVB_SIGNAL_TYPE, "1"},
        {"0x85 signal type control", {B(64, 0x85)}, DVB_SIGNAL_TYPE_CONTROL, "2"},
        {"0x85 polarity", {B(64, 0x85)}, POLARITY, "0"},
        {"0x85 high voltage", {B(64, 0x85)}, HI_VOLTAGE_SWITCH, "0"},
        {"0x85 long line", {B(64, 0x85)}, LONG_LINE_COMPENSATION_SWITCH, "0"},
        {"0x85 switching voltage", {B(64, 0x85)}, POLARITY_SWITCHING_VOLTAGE, "0"},
        {"0x85 tone", {B(64, 0x85)}, BAND_SWITCHING_TONE_FREQUENCY, "0"},
        {"DVB total", {W(100, 1), W(106, 2)}, TOTAL_DVB_PACKETS_ACCEPTED, "562949953421313"},
        {"uncorrectable total", {W(124, 0xffff), W(130, 0xffff)}, TOTAL_UNCORRECTABLE_TS_PACKETS,
         "18446462598732906495"},
        {"Ethernet sent", {W(82, 65535)}, ETHERNET_TRANSMIT, "65535"},
        {"status port", {W(132, 6516)}, BROADCAST_STATUS_PORT, "6516"},
        {"IGMP bit 2", {B(98, 0x04)}, IGMP_ENABLE, "1"},
        {"gateway", {B(48, 10), B(51, 1)}, DEFAULT_GATEWAY_IP, "10.0.0.1"},
        {"DSP nibbles", {B(33, 0x4b)}, DSP_REVISION, "11"},
        {"the address comes from the sender", {}, RECEIVER_IP, ""},
        {"the MAC is identity only", {}, RECEIVER_MAC, ""},
        {"FPGA is identity only", {B(4, 3)}, FPGA_VERSION, ""},
        {"list sizes are identity only", {}, SIZE_VPROGRAM_LIST, ""},
        {"no CA programs", {}, CA_PROGRAM_STATUS, ""},
        {"no key flags", {B(13, 1)}, RSA_FLAG, ""},
        {"no PID count", {}, PID_COUNT, ""},
    };
    // One receiver can serve all the rows because the report is handed to each call, so no row
    // depends on the one before it.
    ReceiverK500VCA receiver(Report(kK500VCACode));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> report = Report(kK500VCACode, c.pokes);
        EXPECT_EQ(receiver.StatusFieldText(c.id, report.data(), 0), c.expected);
    }
    // The timestamp does not come from the report, so a null pointer is allowed for this field;
    // the check asks only that there is some text.
    EXPECT_FALSE(receiver.StatusFieldText(STATUS_TIMESTAMP, nullptr, 0).empty());
}

}  // namespace
