#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/ReceiverDiscovery.h"
#include "platform/net/UdpSocket.h"
#include "tests/support/FakeReceiver.h"

namespace testsupport {

// Datagrams of the receivers' side, built for tests.
std::array<uint8_t, 6> TestMac(uint32_t serial);  // 02-51-73 and three bytes of serial
std::vector<uint8_t> IdentifyDatagram(uint16_t typeCode, const std::array<uint8_t, 6>& mac);
// A StatusReport of length bytes with the type code at byte 32, the mark at byte 33 and the
// MAC at macOffset (left out when it does not fit).
std::vector<uint8_t> StatusDatagram(uint8_t typeCode, const std::array<uint8_t, 6>& mac, size_t length = 424,
                                    size_t macOffset = 34, uint8_t byte33 = 0);

// A receiver class for discovery tests: it keeps the MAC of the datagram that made it.
class DiscoveredTestReceiver : public FakeReceiver {
public:
    DiscoveredTestReceiver(std::span<const uint8_t> datagram, bool status);
};

// A registry with DiscoveredTestReceiver for the identify code 0x0123 and the status code 0x70.
constexpr uint16_t kTestIdentifyCode = 0x0123;
constexpr uint8_t kTestStatusCode = 0x70;
const ReceiverFactoryRegistry& TestRegistry();

// Receivers on loopback for discovery and the probe. The hub stands in for the broadcast: it
// listens on an address of its own for the DiscoveryRequest and then lets the hosts answer,
// each from its own loopback address, to whoever asked. Legacy hosts repeat their status
// datagram to the console's legacy ports until the scene stops.
class DiscoveryScene {
public:
    DiscoveryScene();
    ~DiscoveryScene();
    DiscoveryScene(const DiscoveryScene&) = delete;
    DiscoveryScene& operator=(const DiscoveryScene&) = delete;

    // Options for discovery from the console's own loopback address to this scene, with short
    // windows and no legacy ports.
    DiscoveryOptions Options() const;
    uint32_t ConsoleAddress() const { return console_; }

    // A host on a new loopback address; its index.
    int AddHost();
    uint32_t HostAddress(int host) const;
    std::string HostText(int host) const { return net::FormatIPv4(HostAddress(host)); }

    // After the request: host sends bytes to the asker, `after` the previous reply.
    void Reply(int host, std::vector<uint8_t> bytes, std::chrono::milliseconds after = std::chrono::milliseconds(0));
    // Sends every reply `every` apart, again and again, until the scene stops.
    void RepeatReplies(std::chrono::milliseconds every) { repeat_ = every; }
    // From the start: host sends bytes to the console's port every `every`.
    void Broadcast(int host, uint16_t port, std::vector<uint8_t> bytes, std::chrono::milliseconds every);

    void Start();
    void Stop();
    bool RequestSeen() const { return requestSeen_; }

private:
    struct Host {
        uint32_t address;
        net::UdpSocket socket;
    };
    struct Step {
        int host;
        std::vector<uint8_t> bytes;
        std::chrono::milliseconds after;
    };
    struct Beacon {
        int host;
        uint16_t port;
        std::vector<uint8_t> bytes;
        std::chrono::milliseconds every;
    };
    void RunHub();
    void RunBeacons();

    uint32_t console_;
    uint32_t hubAddress_;
    net::UdpSocket hub_;
    std::vector<std::unique_ptr<Host>> hosts_;
    std::vector<Step> steps_;
    std::vector<Beacon> beacons_;
    std::chrono::milliseconds repeat_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> requestSeen_{false};
    std::thread hubThread_;
    std::thread beaconThread_;
};

// One address that answers the probe: a status port and a discovery port on its own loopback
// address, each answering with a given datagram, or staying mute when it has none. Counts the
// requests it gets.
class ProbeResponder {
public:
    ProbeResponder(uint16_t statusPort, uint16_t discoveryPort);
    ~ProbeResponder();
    ProbeResponder(const ProbeResponder&) = delete;
    ProbeResponder& operator=(const ProbeResponder&) = delete;

    std::string Address() const { return net::FormatIPv4(address_); }
    void AnswerStatus(std::vector<uint8_t> bytes) { statusAnswer_ = std::move(bytes); }
    void AnswerDiscovery(std::vector<uint8_t> bytes) { discoveryAnswer_ = std::move(bytes); }
    void Start();
    void Stop();
    int StatusRequests() const { return statusRequests_; }
    int DiscoveryRequests() const { return discoveryRequests_; }

private:
    void Run();

    uint32_t address_;
    net::UdpSocket status_;
    net::UdpSocket discovery_;
    std::vector<uint8_t> statusAnswer_;
    std::vector<uint8_t> discoveryAnswer_;
    std::atomic<int> statusRequests_{0};
    std::atomic<int> discoveryRequests_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testsupport
