#include <gtest/gtest.h>

#include <thread>

#include "platform/net/UdpSocket.h"
#include "tests/support/Loopback.h"

namespace {

using namespace std::chrono_literals;

// A datagram queued behind a "port unreachable" that the peer's host reported is still drained:
// the error comes out of the socket first, and it must not end the drain.
TEST(UdpSocket, DrainGoesOnPastAReportedError)
{
    const uint32_t address = testsupport::NextLoopbackAddress();
    net::UdpSocket peer;
    ASSERT_TRUE(peer.Open() && peer.Bind(address, 0));
    const uint16_t peerPort = *peer.LocalPort();
    net::UdpSocket socket;
    ASSERT_TRUE(socket.Open() && socket.Bind(address, 0) && socket.Connect(address, peerPort));

    const uint8_t late[26] = {};
    ASSERT_EQ(peer.SendTo(late, sizeof late, address, *socket.LocalPort()), 26);
    peer.Close();
    ASSERT_EQ(socket.Send(late, sizeof late), 26);  // nobody listens there any more
    std::this_thread::sleep_for(20ms);

    EXPECT_EQ(socket.Drain(), 1);
    EXPECT_EQ(socket.WaitReadable(0us), net::WaitResult::TimedOut);
}

// A wait that ends on a "port unreachable" takes the report off the socket: the next try of an
// exchange sends again instead of failing on the stale error.
TEST(UdpSocket, AWaitEndedByAReportedErrorLeavesTheNextSendFree)
{
    const uint32_t address = testsupport::NextLoopbackAddress();
    net::UdpSocket closed;
    ASSERT_TRUE(closed.Open() && closed.Bind(address, 0));
    const uint16_t closedPort = *closed.LocalPort();
    closed.Close();
    net::UdpSocket socket;
    ASSERT_TRUE(socket.Open() && socket.Bind(address, 0) && socket.Connect(address, closedPort));

    const uint8_t command[26] = {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(socket.Send(command, sizeof command), 26);
        EXPECT_EQ(socket.WaitReadable(100ms), net::WaitResult::Error);
    }
}

}  // namespace
