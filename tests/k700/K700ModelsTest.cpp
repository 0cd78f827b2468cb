// The fifteen K700 model classes: made by the factory from their type codes, with their model
// numbers and parameter sets.
#include <gtest/gtest.h>

#include <typeindex>

#include "core/ReceiverFactory.h"
#include "k700/ReceiverK700.h"
#include "k700/ReceiverK700CA.h"
#include "k700/ReceiverK700D.h"
#include "k700/ReceiverK700DFK.h"
#include "k700/ReceiverK700E.h"
#include "k700/ReceiverK700J.h"
#include "k700/ReceiverK700M.h"
#include "k700/ReceiverK700MCA.h"
#include "k700/ReceiverK700R.h"
#include "k700/ReceiverK700S2.h"
#include "k700/ReceiverK700S2CA.h"
#include "k700/ReceiverK700V.h"
#include "k700/ReceiverK700VCA.h"
#include "k700/ReceiverK700VS2.h"
#include "k700/ReceiverK700VS2CA.h"
#include "tests/support/DiscoveryRig.h"

namespace {

// The type is held as a type_index because a type_info cannot be copied into a table.
struct ModelCase {
    std::type_index type;
    uint16_t typeCode;
    int model;
    int supported;  // ids the model supports: the 54 common ones and those of its groups
};

// Each CA model has its plain counterpart's type code plus 0x100 and seven more ids: 0x001 with 87
// becomes 0x101 with 94, and 0x012 with 114 becomes 0x112 with 121.
const ModelCase kModels[] = {
    {typeid(ReceiverK700), 0x001, 30, 87},      {typeid(ReceiverK700CA), 0x101, 31, 94},
    {typeid(ReceiverK700S2), 0x002, 32, 98},    {typeid(ReceiverK700D), 0x202, 33, 77},
    {typeid(ReceiverK700DFK), 0xa00, 34, 81},   {typeid(ReceiverK700J), 0x802, 35, 69},
    {typeid(ReceiverK700E), 0x402, 36, 77},     {typeid(ReceiverK700R), 0x602, 37, 69},
    {typeid(ReceiverK700M), 0x812, 38, 117},    {typeid(ReceiverK700MCA), 0x912, 39, 124},
    {typeid(ReceiverK700S2CA), 0x102, 40, 105}, {typeid(ReceiverK700V), 0x011, 41, 103},
    {typeid(ReceiverK700VCA), 0x111, 42, 110},  {typeid(ReceiverK700VS2), 0x012, 43, 114},
    {typeid(ReceiverK700VS2CA), 0x112, 44, 121},
};

std::unique_ptr<ReceiverDevice> Make(uint16_t typeCode)
{
    // The factory works from a built identify reply, so no emulator or socket is needed. The
    // address given here is the one the first test expects back as RECEIVER_IP.
    return ReceiverFactory().CreateFromReply(testsupport::IdentifyDatagram(typeCode, testsupport::TestMac(7)),
                                             "127.0.0.9", 0, false);
}

int SupportedCount(ReceiverDevice& receiver)
{
    int count = 0;
    // Asks for every id below MAX_RECEIVER_PARAM, so an id added to or dropped from a model's
    // groups changes the total.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) count += receiver.HasParam(id) ? 1 : 0;
    return count;
}

bool IsCaModel(int model) { return model == 31 || model == 39 || model == 40 || model == 42 || model == 44; }

TEST(K700Models, TypeCodeMakesTheModelClass)
{
    for (const ModelCase& m : kModels) {
        SCOPED_TRACE(m.model);
        const std::unique_ptr<ReceiverDevice> receiver = Make(m.typeCode);
        // Fatal, because the lines below dereference the pointer; the models after this one then
        // go unchecked.
        ASSERT_NE(receiver, nullptr);
        // Dereferencing gives the dynamic type, so a base or derived class of the expected one
        // fails too.
        EXPECT_EQ(std::type_index(typeid(*receiver)), m.type);
        auto& k700 = dynamic_cast<K700ReceiverBase&>(*receiver);
        EXPECT_EQ(k700.GetTypeCode(), m.typeCode);
        EXPECT_EQ(k700.GetModel(), m.model);
        // The text is the decimal model number, not the type code: "30" for 0x001.
        EXPECT_EQ(receiver->GetParam(DEVICE_TYPE, false)->Text(), std::to_string(m.model));
        EXPECT_EQ(SupportedCount(*receiver), m.supported);
        EXPECT_TRUE(receiver->RequestsStatus());
        EXPECT_EQ(receiver->GetParam(RECEIVER_IP, false)->Text(), "127.0.0.9");
    }
}

TEST(K700Models, AttributeWords)
{
    for (const ModelCase& m : kModels) {
        SCOPED_TRACE(m.model);
        const std::unique_ptr<ReceiverDevice> receiver = Make(m.typeCode);
        ASSERT_NE(receiver, nullptr);
        // Models 35 and 37, which also have the smallest id counts, have no remap rules.
        const bool hasRemap = m.model != 35 && m.model != 37;
        // Zeros are expectations as well: they pin down which models must not offer an id. Model
        // 34, for example, expects 0x040d for FIXED_KEY, 0x0087 for IP_REMAP_ENABLE, 0x2043 for
        // LDPC_BER and 0x4287 for MCAST_SOURCE_REMAP, but 0 for PMT_PID and CAM_CODE_DOWNLOAD.
        const std::pair<int, uint16_t> words[] = {
            {PASSWORD, 0x000d},  // writable, never read back
            {SYMBOL_RATE, 0x6047},
            {DEVICE_TYPE, 0x1a13},
            {CODE_DOWNLOAD, 0x1083},
            {NETWORK_CODE_DOWNLOAD_2, 0x1083},
            {NETWORK_CODE_DOWNLOAD, 0},
            {BROADCAST_STATUS_PORT, 0},
            {MMI_FLAG, 0},
            {RF_FIRMWARE_VERSION, 0},
            {IP_REMAP_ENABLE, hasRemap ? 0x0087 : 0},
            {FIXED_KEY, m.model == 34 ? 0x040d : 0},
            {PMT_PID, m.model == 30 || m.model == 31 || m.model == 32 || m.model >= 38 ? 0x0413 : 0},
            {CAM_CODE_DOWNLOAD, IsCaModel(m.model) ? 0x1083 : 0},
            {LDPC_BER, m.model >= 32 && m.model != 41 && m.model != 42 ? 0x2043 : 0},
            {MCAST_SOURCE_REMAP, hasRemap && m.model != 38 && m.model != 39 ? 0x4287 : 0},
        };
        // Not fatal, so one run reports every wrong word, with its model from the trace and its id
        // by name.
        for (const auto& [id, word] : words) EXPECT_EQ(receiver->Attributes(id), word) << ReceiverParamName(id);
    }
}

}  // namespace
