// The models the console configures, and those it only lists: the K40J, the K40J+, the K500J and
// the older models are found and listed, but the console does not select them.
#include <gtest/gtest.h>

#include "console/SupportedModels.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverFactory.h"
#include "core/ReceiverModel.h"
#include "tests/support/DiscoveryRig.h"

namespace {

TEST(ListedOnlyModels, SelectionRefusesTheK40JTheK40JPlusTheK500JAndTheOlderModels)
{
    struct Datagram {
        uint8_t typeCode;
        size_t length;
        size_t macOffset;
        uint8_t byte33;
        int model;
    };
    for (const Datagram d : {Datagram{0x55, 180, 34, 0, R_K40J}, Datagram{0x69, 426, 34, 0x50, R_K40JPLUS},
                             Datagram{0x77, 424, 34, 0, R_K500J}, Datagram{0x32, 64, 48, 0, R_K40_V2_1},
                             Datagram{0x33, 64, 48, 0, R_K40_V3}, Datagram{0x34, 64, 48, 0, R_K40V},
                             Datagram{0x43, 64, 48, 0, R_M40}, Datagram{0x44, 64, 48, 0, R_M40V}}) {
        SCOPED_TRACE(int{d.typeCode});
        const auto datagram =
            testsupport::StatusDatagram(d.typeCode, testsupport::TestMac(1), d.length, d.macOffset, d.byte33);
        const std::unique_ptr<ReceiverDevice> receiver = ReceiverFactory().CreateFromReply(datagram, "10.0.0.1", 0, true);
        ASSERT_NE(receiver, nullptr);
        const int model = receiver->GetParam(DEVICE_TYPE, false)->AsShort();
        EXPECT_EQ(model, d.model);
        EXPECT_FALSE(IsConfigurableModel(model));
    }
}

// The models that the console configures come in ranges (7, 11 to 27, 29 to 34, 36 to 44): the
// first and the last of each are configured, the models just outside it are refused.
TEST(ConfiguredModels, EveryRangeEndsAtItsEdges)
{
    struct Range {
        int first;
        int last;
    };
    for (const Range r :
         {Range{R_K40CA, R_K40CA}, Range{R_K40FK, R_K500VCA}, Range{R_K700N, R_K700DFK}, Range{R_K700E, R_K700VS2CA}}) {
        SCOPED_TRACE(r.first);
        EXPECT_FALSE(IsConfigurableModel(r.first - 1));
        EXPECT_TRUE(IsConfigurableModel(r.first));
        EXPECT_TRUE(IsConfigurableModel(r.last));
        EXPECT_FALSE(IsConfigurableModel(r.last + 1));
    }
}

}  // namespace
