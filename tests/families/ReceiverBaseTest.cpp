/*
 * These tests drive a TestModel receiver through three jobs: giving command ports by channel,
 * filling identity values from a report, and deciding whether a reply comes from the receiver
 * itself. The last two are linked: the identity fill stores the MAC that the sender check later
 * compares, so a sender test must fill first if it expects any report to pass. Receivers are built
 * inside each test or case, so no value carries over between them.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/families/TestModel.h"

namespace {

using familytest::MakeReport;
using familytest::TestModel;

TEST(ReceiverBasePorts, BothListsByChannelAndNothingOutside)
{
    const uint16_t standard[19] = {6482, 6488, 6517, 6519, 6531, 6532, 8197, 8208, 8209, 8226,
                                   39316, 39317, 39318, 39319, 39321, 39314, 39315, 39065, 8193};
    TestModel k500(TestModel::BasicIdentity());
    TestModel k40Plus(TestModel::BasicIdentity(), 0x42, 12, ReceiverPortList::K40Plus());
    EXPECT_EQ(k500.GetCommandPortCount(), 19);
    EXPECT_EQ(k40Plus.GetCommandPortCount(), 19);
    for (int channel = 0; channel < 19; ++channel) {
        SCOPED_TRACE(channel);
        // The two port lists are expected to agree except at IpRemap, where the K40Plus port is
        // pinned to 39318 on its own.
        const uint16_t k40Port = channel == CommandChannel::IpRemap ? 39318 : standard[channel];
        // The port must not depend on whether the pending or the current side is asked for.
        for (bool pending : {false, true}) {
            EXPECT_EQ(k500.GetCommandPort(channel, pending), standard[channel]);
            EXPECT_EQ(k40Plus.GetCommandPort(channel, pending), k40Port);
        }
    }
    // These two checks tie the enumerators to positions: 8209 occurs once in the list, at index 8,
    // and 8208 once, at index 7. Renumbering the channels would pass the loop above but fail here.
    EXPECT_EQ(k500.GetCommandPort(CommandChannel::Status, true), 8209);
    EXPECT_EQ(k500.GetCommandPort(CommandChannel::Password, false), 8208);
    // Port 0 stands for no such channel. 19 is the first index past the end, and 1 << 30 is large
    // enough that doubling it would overflow an int.
    for (int channel : {19, 20, -1, -19, 1 << 30})
        for (bool pending : {false, true}) {
            EXPECT_EQ(k500.GetCommandPort(channel, pending), 0) << channel;
            EXPECT_EQ(k40Plus.GetCommandPort(channel, pending), 0) << channel;
        }
}

// Collects the current values only, keyed by id. Invalid ones are left out, so comparing the whole
// map catches a value that was filled without need as well as one that is missing. GetParam must
// return a non-null pointer for each id in the range.
std::map<int, std::string> ValidTexts(TestModel& receiver)
{
    std::map<int, std::string> texts;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        const ParamValue* value = receiver.GetParam(id, false);
        if (value->IsValid()) texts[id] = value->Text();
    }
    return texts;
}

TEST(ReceiverBaseIdentity, FillsWhatTheModelSupports)
{
    const std::map<int, std::string> basic = {{DEVICE_TYPE, "12"}, {RECEIVER_MAC, "00-1a-2b-3c-4d-5e"},
                                              {DSP_VERSION, "2"},  {DSP_REVISION, "7"},
                                              {SIZE_PID_LIST, "32"}};
    struct Case {
        const char* name;
        std::vector<int> extra;
        std::map<int, std::string> more;
    };
    const Case cases[] = {
        {"basic only", {}, {}},
        {"optional versions",
         {RF_FIRMWARE_VERSION, FPGA_VERSION, FPGA_REVISION, CAM_VERSION, CAM_REVISION},
         {{RF_FIRMWARE_VERSION, "9"}, {FPGA_VERSION, "3"}, {FPGA_REVISION, "1"}, {CAM_VERSION, "4"},
          {CAM_REVISION, "5"}}},
        // A revision follows its version's support, not its own.
        {"revisions without their versions", {FPGA_REVISION, CAM_REVISION}, {}},
        {"list sizes",
         {SIZE_IP_REMAP_LIST, SIZE_CA_PROGRAM_LIST, SIZE_DESTINATION_LIST, SIZE_MINI_PAT_LIST, SIZE_FIXED_KEY_LIST},
         {{SIZE_IP_REMAP_LIST, "16"},
          {SIZE_CA_PROGRAM_LIST, "16"},
          {SIZE_DESTINATION_LIST, "16"},
          {SIZE_MINI_PAT_LIST, "16"},
          {SIZE_FIXED_KEY_LIST, "64"}}},
        {"capabilities",
         {MPE, CODE_DOWNLOAD, NETWORK_CODE_DOWNLOAD, FACTORY_RESET, AUTO_SYMBOL_RATE, AUTO_DVBS_TYPE},
         {{MPE, "Supported"},
          {CODE_DOWNLOAD, "Supported"},
          {NETWORK_CODE_DOWNLOAD, "Supported"},
          {FACTORY_RESET, "Supported"},
          {AUTO_SYMBOL_RATE, "Supported"},
          {AUTO_DVBS_TYPE, "Supported"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestModel receiver(TestModel::BasicIdentity(c.extra));
        EXPECT_TRUE(receiver.FillIdentityFromReply(MakeReport()));
        std::map<int, std::string> expected = basic;
        // insert keeps an existing key, so a case's extra texts can add to the basic ones but
        // cannot replace them.
        expected.insert(c.more.begin(), c.more.end());
        EXPECT_EQ(ValidTexts(receiver), expected);
    }
}

TEST(ReceiverBaseIdentity, ForeignOrShortReportChangesNothing)
{
    // Many ids are supported here, so that a report wrongly taken in part would leave a visible
    // value.
    const std::vector<int> everything = TestModel::BasicIdentity(
        {RF_FIRMWARE_VERSION, FPGA_VERSION, CAM_VERSION, SIZE_FIXED_KEY_LIST, MPE, AUTO_SYMBOL_RATE});
    // One receiver takes all four refused reports in turn, and the single check at the end covers
    // them together.
    TestModel receiver(everything);
    EXPECT_FALSE(receiver.FillIdentityFromReply(MakeReport(0x43)));
    const std::vector<uint8_t> report = MakeReport();
    EXPECT_FALSE(receiver.FillIdentityFromReply(std::span(report).first(32)));
    // The type code is there, the rest of the layout is not.
    EXPECT_FALSE(receiver.FillIdentityFromReply(std::span(report).first(40)));
    EXPECT_FALSE(receiver.FillIdentityFromReply({}));
    EXPECT_TRUE(ValidTexts(receiver).empty());
}

// The sender check over address x type code x MAC: only the receiver's own address (current
// or pending), its own type code and its own MAC pass.
TEST(ReceiverBaseSender, AcceptsOnlyItsOwnReports)
{
    TestModel receiver(TestModel::BasicIdentity());
    ASSERT_TRUE(receiver.FillIdentityFromReply(MakeReport()));
    // Current and pending addresses differ on purpose, so each has to be accepted in its own
    // right.
    ASSERT_TRUE(receiver.SetCurrentParam(RECEIVER_IP, "127.0.0.5"));
    ASSERT_TRUE(receiver.SetParam(RECEIVER_IP, "127.0.0.6"));

    const std::vector<uint8_t> own = MakeReport();
    std::vector<uint8_t> otherMac = own;
    // One flipped bit in byte 39 is enough to make the MAC another one.
    otherMac[39] ^= 1;
    struct Source {
        const char* address;
        bool own;
    };
    struct Report {
        const char* name;
        std::vector<uint8_t> bytes;
        bool own;
    };
    const Source sources[] = {{"127.0.0.5", true}, {"127.0.0.6", true}, {"127.0.0.7", false}, {"", false}};
    const Report reports[] = {
        {"own", own, true},
        {"foreign type code", MakeReport(0x43), false},
        {"other MAC", otherMac, false},
        {"too short for the MAC", std::vector<uint8_t>(own.begin(), own.begin() + 40), false},
        {"too short for the type code", std::vector<uint8_t>(32, 0x42), false},
    };
    for (const Source& source : sources)
        for (const Report& report : reports) {
            SCOPED_TRACE(std::string(source.address) + " / " + report.name);
            // Of the 20 combinations only two pass: the own report from the current address and
            // from the pending one.
            EXPECT_EQ(receiver.CheckReplySender(source.address, report.bytes), source.own && report.own);
        }
}

// Before the identity is known the MAC text is empty; a report too short to carry a MAC, whose
// MAC text is empty too, must not pass for it.
TEST(ReceiverBaseSender, NoIdentityYetAcceptsNothing)
{
    TestModel receiver(TestModel::BasicIdentity());
    ASSERT_TRUE(receiver.SetCurrentParam(RECEIVER_IP, "127.0.0.5"));
    const std::vector<uint8_t> report = MakeReport();
    // Address and report are both right here; the check must fail because no identity was filled.
    EXPECT_FALSE(receiver.CheckReplySender("127.0.0.5", report));
    EXPECT_FALSE(receiver.CheckReplySender("127.0.0.5", std::span(report).first(40)));
}

}  // namespace
