#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/UdpSocket.h"
#include "tests/emulator/DiscoveryPersonality.h"

namespace emulator {

class EmulatedReceiver;

// The limited broadcast, on loopback. Discovery sends its DiscoveryRequest to one address; the
// hub listens there, on a loopback address of its own, and hands every datagram to each attached
// receiver as though it had come in on the receiver's port of the same number. Each receiver thus
// answers from its own address straight to the sender. Tests point the console's broadcast address at the hub.
class BroadcastHub {
public:
    explicit BroadcastHub(uint32_t address, uint16_t port = kDiscoveryPort);
    ~BroadcastHub();
    BroadcastHub(const BroadcastHub&) = delete;
    BroadcastHub& operator=(const BroadcastHub&) = delete;

    // The receiver gets every datagram from now on, after those attached before it. It must
    // outlive the hub's serving (Stop, or the hub's end).
    void Attach(EmulatedReceiver& receiver);
    // Binds the hub's address and port and starts serving; false, with error filled, when the
    // bind fails.
    bool Start(std::string* error = nullptr);
    void Stop();

    uint32_t Address() const { return address_; }
    uint16_t Port() const { return port_; }
    // The datagrams handed on so far.
    int Broadcasts() const { return broadcasts_; }

private:
    void Serve();

    uint32_t address_;
    uint16_t port_;
    net::UdpSocket socket_;
    std::mutex mutex_;
    std::vector<EmulatedReceiver*> receivers_;
    std::atomic<int> broadcasts_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace emulator
