/*
 * Derives addresses from the process id and an atomic counter, so threads can call it at once.
 */
#include "tests/support/Loopback.h"

#include <unistd.h>

#include <atomic>

#include "platform/net/UdpSocket.h"

namespace testsupport {

uint32_t NextLoopbackAddress()
{
    static std::atomic<uint32_t> counter{0};
    const uint32_t processOctet = 1 + static_cast<uint32_t>(getpid()) % 250;
    const uint32_t n = counter++;
    // The 251st call (n = 250) gives third octet 2 and fourth octet 1.
    const uint32_t third = (n / 250) % 250 + 1;
    const uint32_t fourth = n % 250 + 1;
    return (127u << 24) | (processOctet << 16) | (third << 8) | fourth;
}

std::string NextLoopbackText() { return net::FormatIPv4(NextLoopbackAddress()); }

}  // namespace testsupport
