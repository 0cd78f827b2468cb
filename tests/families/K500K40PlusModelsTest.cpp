// The eighteen model classes of the K500 and K40-plus families: attribute tables and factory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

#include "core/DiscoveryMessages.h"
#include "core/ReceiverFactory.h"
#include "core/ReceiverModel.h"
#include "families/ReceiverK40CA.h"
#include "families/ReceiverK40CAPRO.h"
#include "families/ReceiverK40FK.h"
#include "families/ReceiverK40FKPRO.h"
#include "families/ReceiverK40IPREMAP.h"
#include "families/ReceiverK40JPLUS.h"
#include "families/ReceiverK40PLUS.h"
#include "families/ReceiverK40PLUSPRO.h"
#include "families/ReceiverK500.h"
#include "families/ReceiverK500CA.h"
#include "families/ReceiverK500CAPRO.h"
#include "families/ReceiverK500CAPROCS.h"
#include "families/ReceiverK500CAPROCS2.h"
#include "families/ReceiverK500CAPRORSACS.h"
#include "families/ReceiverK500FK.h"
#include "families/ReceiverK500FKPRO.h"
#include "families/ReceiverK500J.h"
#include "families/ReceiverK500PRO.h"
#include "tests/families/FamilyReports.h"

namespace {

using familytest::FamilyReport;

// Counts by asking the built receiver's HasParam about each id below MAX_RECEIVER_PARAM. The
// factory test builds a receiver from a made-up status report and holds this number against its
// own row and against supportedIdCount in the model table, so a change to a model's set of ids
// must be made in both places. The count cannot tell which ids are present; SpotWords and
// SharedWordsAndIdentityIds look at the attribute words themselves for that.
int SupportedCount(const ReceiverDevice& receiver)
{
    int count = 0;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) count += receiver.HasParam(id) ? 1 : 0;
    return count;
}

// The classes by type code, with the counts of supported ids that each model's sets add up to.
struct ClassCase {
    // The code the finished receiver must give. FamilyReport takes byte 32 from the model table
    // instead, so a wrong code in that table shows as a mismatch.
    int typeCode;
    uint8_t firmware;  // byte 33 of the report
    // A reference, because std::type_info cannot be copied; the objects that typeid yields live
    // until the program ends, so it does not dangle.
    const std::type_info& type;
    int model;
    int supported;
};

// Type code 0x69 stands twice: the high nibble of the firmware byte decides, so 0x5a gives the
// K40J plus and 0x4a the K40 plus. Both rows count 62 ids, in step with SharedWordsAndIdentityIds,
// which requires their two attribute tables to be equal.
const ClassCase kClasses[] = {
    {0x70, 0x48, typeid(ReceiverK500), R_K500, 69},
    {0x71, 0x48, typeid(ReceiverK500PRO), R_K500PRO, 81},
    {0x72, 0x48, typeid(ReceiverK500CA), R_K500CA, 76},
    {0x73, 0x48, typeid(ReceiverK500CAPRO), R_K500CAPRO, 88},
    {0x78, 0x48, typeid(ReceiverK500CAPROCS), R_K500CAPROCS, 76},
    {0x79, 0x48, typeid(ReceiverK500CAPROCS2), R_K500CAPROCS2, 77},
    {0x7a, 0x48, typeid(ReceiverK500CAPRORSACS), R_K500CAPRORSACS, 78},
    {0x74, 0x48, typeid(ReceiverK500FK), R_K500FK, 73},
    {0x75, 0x48, typeid(ReceiverK500FKPRO), R_K500FKPRO, 85},
    {0x77, 0x48, typeid(ReceiverK500J), R_K500J, 61},
    {0x67, 0x48, typeid(ReceiverK40CA), R_K40CA, 69},
    {0x69, 0x5a, typeid(ReceiverK40JPLUS), R_K40JPLUS, 62},
    {0x6b, 0x48, typeid(ReceiverK40FK), R_K40FK, 68},
    {0x69, 0x4a, typeid(ReceiverK40PLUS), R_K40PLUS, 62},
    {0x66, 0x48, typeid(ReceiverK40CAPRO), R_K40CAPRO, 81},
    {0x6a, 0x48, typeid(ReceiverK40FKPRO), R_K40FKPRO, 80},
    {0x68, 0x48, typeid(ReceiverK40PLUSPRO), R_K40PLUSPRO, 74},
    {0x6c, 0x48, typeid(ReceiverK40IPREMAP), R_K40IPREMAP, 70},
};

TEST(K500K40PlusModels, FactoryMakesEachClassFromItsReport)
{
    const ReceiverFactory factory;
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.type.name());
        const SignedModelInfo* info = FindSignedModel(c.model);
        ASSERT_NE(info, nullptr);
        std::vector<uint8_t> report = FamilyReport(*info, c.firmware);
        std::unique_ptr<ReceiverDevice> receiver = factory.CreateFromReply(report, "127.0.0.7", 0, true);
        ASSERT_NE(receiver, nullptr);
        const ReceiverDevice& made = *receiver;
        EXPECT_EQ(typeid(made), c.type);
        auto* family = dynamic_cast<ReceiverBase*>(receiver.get());
        ASSERT_NE(family, nullptr);
        EXPECT_EQ(family->GetTypeCode(), c.typeCode);
        EXPECT_EQ(family->GetModel(), c.model);
        EXPECT_EQ(SupportedCount(*receiver), c.supported);
        EXPECT_EQ(info->supportedIdCount, c.supported);
        EXPECT_EQ(receiver->GetParam(DEVICE_TYPE, false)->Text(), std::to_string(c.model));
        EXPECT_EQ(receiver->GetParam(RECEIVER_MAC, false)->Text(), familytest::kReportMacText);
        // The address comes from the argument to CreateFromReply; FamilyReport puts none into the
        // report.
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), "127.0.0.7");
        EXPECT_TRUE(receiver->RequestsStatus());
        // Every model has the tables, whatever it supports.
        EXPECT_FALSE(receiver->GetTableValue(PID, 31, false)->IsValid());
        EXPECT_TRUE(receiver->SetTableValue(PID, 31, "100"));
    }
}

// Datagrams that name a class of these families but that its identity fill refuses: the factory
// makes nothing of them.
TEST(K500K40PlusModels, SecondCodeAndDiscoveryReplyIdentifyNothing)
{
    const ReceiverFactory factory;
    // 0x76 names the CA Pro, which answers to 0x66 only: its identity stays unset and its sender
    // check refuses the receiver's own reports.
    std::vector<uint8_t> report = FamilyReport(*FindSignedModel(R_K40CAPRO));
    // FamilyReport has put 0x66 here. With this byte alone changed, the length and the MAC stay as
    // in a good report, so the refusals below come from the type code.
    report[32] = 0x76;
    ReceiverK40CAPRO capro(report);
    EXPECT_FALSE(capro.Identified());
    // The class gives its own code although the report said 0x76, so a plausible type code does
    // not show that a receiver was identified; Identified has to be asked.
    EXPECT_EQ(capro.GetTypeCode(), 0x66);
    EXPECT_FALSE(capro.GetParam(DEVICE_TYPE, false)->IsValid());
    EXPECT_FALSE(capro.GetParam(RECEIVER_MAC, false)->IsValid());
    EXPECT_FALSE(capro.CheckReplySender("127.0.0.8", report));
    EXPECT_EQ(factory.CreateFromReply(report, "127.0.0.8", 0, true), nullptr);

    // A discovery reply names the class by bytes 2-3, but these families read their identity
    // from their status report alone.
    IdentifyReply identify;
    // 0x70 is the K500's code in kClasses, so the reply names the very class that is tried
    // directly below, and its MAC is the usual one.
    identify.typeCode = 0x70;
    identify.mac = familytest::kReportMac;
    const std::array<uint8_t, IdentifyReply::kSize> bytes = identify.Bytes();
    EXPECT_FALSE(ReceiverK500(bytes).Identified());
    EXPECT_EQ(factory.CreateFromReply(bytes, "127.0.0.9", 0, false), nullptr);
}

// Compares whole attribute words for chosen pairs of model and id; a row with 0 demands an empty
// word. Some rows stand against a sibling model: CIPHER_SABER_VERSION is 0 on the K500CAPROCS and
// 0x4287 on the K500CAPROCS2. An id given to the wrong model fails here even when the number of
// supported ids still comes out right.
TEST(K500K40PlusModels, SpotWords)
{
    struct Word {
        int model;
        int id;
        uint16_t word;
    };
    const Word cases[] = {
        {R_K500J, NETWORK_CODE_DOWNLOAD, 0x1083},
        {R_K500, NETWORK_CODE_DOWNLOAD, 0},
        {R_K40IPREMAP, RF_FIRMWARE_VERSION, 0x1013},
        {R_K40PLUS, RF_FIRMWARE_VERSION, 0},
        {R_K500CAPROCS, REBOOT, 0},
        {R_K500CAPROCS2, REBOOT, 0},
        {R_K500CAPRORSACS, REBOOT, 0},
        {R_K500CAPROCS, MPE, 0},
        {R_K500CA, REBOOT, 0x1083},
        {R_K500CAPROCS, CIPHER_SABER_KEY_FILE, 0x400f},
        {R_K500CAPROCS, CIPHER_SABER_VERSION, 0},
        {R_K500CAPROCS2, CIPHER_SABER_VERSION, 0x4287},
        {R_K500CAPRORSACS, CS_SERVER_PORT, 0x4017},
        {R_K500CAPRORSACS, RSA_FLAG, 0x2283},
        {R_K500CAPRORSACS, CIPHER_SABER_ITERATIONS, 0},
        {R_K40FK, FIXED_KEY, 0x040d},
        {R_K40FK, FPGA_VERSION, 0x1013},
        {R_K40CA, FPGA_VERSION, 0},
        {R_K40CA, CA_PROGRAM_STATUS, 0x0613},
        {R_K40CA, CAM_WATCHDOG_INTERVAL, 0x4017},
        {R_K500PRO, STREAM_DESTINATION_IP, 0x4017},
        {R_K500PRO, RAW_FORWARD_FLAG, 0x4617},
        {R_K40IPREMAP, IP_REMAP_ACTION, 0x460f},
        {R_K500, IP_REMAP_ENABLE, 0x4287},
        {R_K500, DVB_SIGNAL_TYPE_CONTROL, 0x4217},
        {R_K40PLUS, DVB_SIGNAL_TYPE_CONTROL, 0},
        {R_K500, SYMBOL_RATE, 0x6047},
        {R_K500, RESERVED_FLAG_35, 0x1083},
        {R_K500, AGCA, 0},
        {R_K40PLUS, HI_VOLTAGE_12_20V, 0x1083},
        {R_K40PLUS, MODCOD, 0},
        {R_K40PLUSPRO, PASSWORD, 0x000d},
        {R_K500, RECEIVER_IP, 0x480f},
        {R_K500, DISCOVERY_REQUEST, 0},
        {R_K40CAPRO, TOTAL_ETHERNET_PACKETS_OUT, 0x2103},
    };
    for (const Word& c : cases) {
        SCOPED_TRACE(std::string(ReceiverModelEnumerator(c.model)) + " " + ReceiverParamName(c.id));
        EXPECT_EQ(SignedModelAttributes(c.model)[static_cast<size_t>(c.id)], c.word);
    }
}

// Makes a model's table a selection from one shared set of words: an entry is either 0 or exactly
// SignedFamilyWord(id). Giving a single model a word of its own breaks this test, even if its
// SpotWords rows are changed to agree.
TEST(K500K40PlusModels, SharedWordsAndIdentityIds)
{
    for (const SignedModelInfo& info : SignedFamilyModels()) {
        SCOPED_TRACE(info.className);
        const AttributeWords& words = SignedModelAttributes(info.model);
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            const uint16_t word = words[static_cast<size_t>(id)];
            // Zero is passed over because a model may lack an id, as the K500 has 0 for AGCA in
            // SpotWords.
            if (word) {
                EXPECT_EQ(word, SignedFamilyWord(id)) << id;
            }
        }
        // These five must be present on each model, which the loop above does not ask because it
        // accepts zeros.
        for (int id : {DEVICE_TYPE, RECEIVER_MAC, DSP_VERSION, DSP_REVISION, SIZE_PID_LIST})
            EXPECT_NE(words[static_cast<size_t>(id)], 0) << id;
    }
    EXPECT_EQ(SignedModelAttributes(R_K40PLUS), SignedModelAttributes(R_K40JPLUS));
    // R_K500V has no entry in the signed table; the lookup answers null, and HostOfModel passes
    // that null on.
    EXPECT_EQ(FindSignedModel(R_K500V), nullptr);
}

}  // namespace
