#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "families/K500K40PlusModelTable.h"
#include "platform/net/UdpSocket.h"
#include "tests/families/FamilyReports.h"

namespace familytest {

// The receiver's side of the K500 and K40-plus protocols: the settings a receiver keeps, the
// report it sends and what it does with the login, RF, network and reboot messages.
struct RemoteState {
    const SignedModelInfo* model = nullptr;
    std::array<uint8_t, 6> mac = kReportMac;
    std::string password = "secret";
    uint8_t firmware = 0x48;
    uint32_t ip = 0;
    uint32_t mask = 0xffffff00;
    uint32_t gateway = 0;
    uint32_t unicastIp = 0;
    uint16_t unicastPort = 0;
    uint16_t broadcastPort = 6516;
    bool igmp = false;
    uint16_t symbolRate = 27500;
    uint16_t lbandTenths = 12345;
    uint8_t lnb = 0x01;  // the settings byte of the family layout
    int16_t lo = 9750;   // negative when the carrier lies below the LO
    int reboots = 0;
};

// The fixed ports the receiver answers on.
enum RemotePort : uint16_t {
    kLoginPort = 6519,
    kNetworkPort = 6517,
    kRfPort = 6531,
    kStatusPort = 8209,
    kRebootPort = 39321,
};

// The family's status report from the state.
std::vector<uint8_t> RemoteReport(const RemoteState& state);

// One datagram on one of the ports: the answer (empty: silence). Signed messages whose tag does
// not verify under the receiver's MAC and password get silence and change nothing.
std::vector<uint8_t> RemoteHandle(RemoteState& state, uint16_t port, std::span<const uint8_t> datagram);

// A receiver on loopback: the ports above on the state's address, answered from a thread.
class RemoteHost {
public:
    // firmware: byte 33 of the reports (its high nibble 5 marks the K40J plus).
    explicit RemoteHost(const SignedModelInfo& model, uint8_t firmware = 0x48);
    ~RemoteHost();
    RemoteHost(const RemoteHost&) = delete;
    RemoteHost& operator=(const RemoteHost&) = delete;

    // Knobs: whether the network message gets its echo; whether the receiver then moves to the
    // address it was given (else it stays where it is).
    void SetEchoNetwork(bool on) { echoNetwork_ = on; }
    void SetMoveOnNetworkChange(bool on) { move_ = on; }

    RemoteState State() const;
    std::string AddressText() const { return net::FormatIPv4(State().ip); }
    int Received(uint16_t port) const;
    void Stop();

private:
    void Bind(uint32_t address);
    void Run();

    mutable std::mutex mutex_;
    RemoteState state_;
    std::map<uint16_t, int> received_;
    std::vector<std::pair<uint16_t, net::UdpSocket>> sockets_;
    std::atomic<bool> echoNetwork_{true};
    std::atomic<bool> move_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace familytest
