// The K40J and the older models are found and listed, but the console does not select them.
#include <gtest/gtest.h>

#include "console/SupportedModels.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverFactory.h"
#include "tests/support/DiscoveryRig.h"

namespace {

TEST(ListedOnlyModels, SelectionRefusesTheK40JAndTheOlderModels)
{
    struct Datagram {
        uint8_t typeCode;
        size_t length;
        size_t macOffset;
    };
    for (const Datagram d : {Datagram{0x55, 180, 34}, Datagram{0x32, 64, 48}, Datagram{0x33, 64, 48},
                             Datagram{0x34, 64, 48}, Datagram{0x43, 64, 48}, Datagram{0x44, 64, 48}}) {
        const auto datagram = testsupport::StatusDatagram(d.typeCode, testsupport::TestMac(1), d.length, d.macOffset);
        const std::unique_ptr<ReceiverDevice> receiver = ReceiverFactory().CreateFromReply(datagram, "10.0.0.1", 0, true);
        ASSERT_NE(receiver, nullptr) << int{d.typeCode};
        EXPECT_FALSE(IsConfigurableModel(receiver->GetParam(DEVICE_TYPE, false)->AsShort())) << int{d.typeCode};
    }
}

}  // namespace
