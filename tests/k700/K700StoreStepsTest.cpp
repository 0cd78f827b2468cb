// The store steps of the K700 group reads on replies that never came over a socket: each takes a
// reply of exactly its group's length and leaves everything as it was for any other length.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "k700/K700Model.h"
#include "tests/support/DiscoveryRig.h"

namespace {

// Gives each model's constructor the same signature, so that the table can hold it as a plain
// function. The model must be known to FindModel, whose result is dereferenced unchecked.
template <int Model>
std::unique_ptr<K700ReceiverBase> Make()
{
    return std::make_unique<K700Model<Model>>(
        testsupport::IdentifyDatagram(static_cast<uint16_t>(k700::FindModel(Model)->typeCode), testsupport::TestMac(7)));
}

using Store = bool (K700ReceiverBase::*)(std::span<const uint8_t>);

// Pairs a store step with a model that has the group and with one value to watch, chosen to show
// whether the reply was stored.
struct StoreCase {
    const char* name;
    std::function<std::unique_ptr<K700ReceiverBase>()> make;
    Store store;
    size_t length;
    int id;
    int row;  // -1: a setting, else the table cell
    const char* stored;  // the text of a reply whose every byte is 0x11
};

const StoreCase kStores[] = {
    {"RF settings", Make<R_K700>, &K700ReceiverBase::StoreRfSettings, K700ReceiverBase::kRfReplySize, SYMBOL_RATE, -1,
     "4369"},
    {"network settings", Make<R_K700>, &K700ReceiverBase::StoreNetworkSettings, K700ReceiverBase::kNetworkReplySize,
     RECEIVER_IP, -1, "17.17.17.17"},
    {"content of a program model", Make<R_K700VS2>, &K700ReceiverBase::StoreContent,
     K700ReceiverBase::kContentReplySize, VPROGRAM_DESTINATION_PORT, 15, "4369"},
    {"content of a PID model: a row of another type is free", Make<R_K700D>, &K700ReceiverBase::StoreContent,
     K700ReceiverBase::kContentReplySize, PID, 15, "8191"},
    {"short IP remap", Make<R_K700>, &K700ReceiverBase::StoreIpRemap, K700ReceiverBase::kIpRemapReplySize,
     IP_REMAP_MASK, 15, "17.17.17.17"},
    {"extended IP remap", Make<R_K700M>, &K700ReceiverBase::StoreIpRemapExtended,
     K700ReceiverBase::kIpRemapExtendedReplySize, IP_REMAP_GATEWAY, 15, "17.17.17.17"},
    {"fixed keys", Make<R_K700DFK>, &K700ReceiverBase::StoreFixedKeys, K700ReceiverBase::kFixedKeyReplySize, FIXED_KEY,
     63, "1111111111111111"},
};

// Reads current values, not pending ones, and turns a null result into a text that can be
// compared.
std::string Text(K700ReceiverBase& receiver, const StoreCase& c)
{
    const ParamValue* value = c.row < 0 ? receiver.GetParam(c.id, false) : receiver.GetTableValue(c.id, c.row, false);
    return value ? value->Text() : "(none)";
}

TEST(K700StoreSteps, AReplyOfTheGroupsLengthOnly)
{
    for (const StoreCase& c : kStores) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<K700ReceiverBase> receiver = c.make();
        const std::string before = Text(*receiver, c);
        // Empty, one byte either side of the right length, and far too long.
        for (size_t length : {size_t{0}, c.length - 1, c.length + 1, size_t{1500}}) {
            EXPECT_FALSE(((*receiver).*c.store)(std::vector<uint8_t>(length, 0x11))) << length;
            EXPECT_EQ(Text(*receiver, c), before) << length;
        }
        // Runs on the same receiver after the refusals, which shows that they did not block a
        // later good reply.
        EXPECT_TRUE(((*receiver).*c.store)(std::vector<uint8_t>(c.length, 0x11)));
        EXPECT_EQ(Text(*receiver, c), c.stored);
    }
}

}  // namespace
