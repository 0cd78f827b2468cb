/*
 * Plays the receiver's side of the protocol over loopback UDP, on a thread of its own. Each
 * datagram is counted and passed to RemoteHandle, which checks it against the RemoteState, updates
 * that state and returns the reply, where an empty reply means silence. The state and the counters
 * are shared with the test's thread under one mutex, and State and Received hand out copies. The
 * sockets need no lock: they are bound before the thread starts and afterwards used by that thread
 * alone.
 */
#include "tests/families/FamilyRemote.h"

#include <algorithm>
#include <chrono>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "tests/support/Loopback.h"

namespace familytest {

namespace {

// Writes the low 16 bits, high byte first. Negative values come out in two's complement, so -50
// becomes ff ce.
void Put16(std::vector<uint8_t>& bytes, size_t offset, int value)
{
    bytes[offset] = static_cast<uint8_t>((value >> 8) & 0xff);
    bytes[offset + 1] = static_cast<uint8_t>(value & 0xff);
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint16_t Get16(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// The upper bytes are widened before shifting, because a byte of 0x80 or more shifted by 24 as an
// int would reach the sign bit.
uint32_t Get32(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) << 24 | static_cast<uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<uint32_t>(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

// The context is built anew from the state's MAC and password for each message, so a changed
// password applies from the next datagram on.
bool Verified(const RemoteState& state, std::span<const uint8_t> message)
{
    CommandAuthContext context;
    context.mac = state.mac;
    SetContextPassword(context, state.password);
    return HmacSha1Verify(context, message.data(), message.size());
}

std::vector<uint8_t> Echo(std::span<const uint8_t> message) { return {message.begin(), message.end()}; }

}  // namespace

// The K40-plus report is two bytes longer, and its later fields sit two bytes further on: IGMP at
// 100 instead of 98, the broadcast port at 134 instead of 132, the LO at 136 instead of 134. The
// address in state.ip is not part of the report.
std::vector<uint8_t> RemoteReport(const RemoteState& state)
{
    const bool k500 = state.model->family == SignedFamily::K500;
    std::vector<uint8_t> report(k500 ? 424 : 426, 0);
    report[32] = state.model->typeCode;
    report[33] = state.firmware;
    std::copy(state.mac.begin(), state.mac.end(), report.begin() + 34);
    Put32(report, 44, state.mask);
    Put32(report, 48, state.gateway);
    Put32(report, 52, state.unicastIp);
    Put16(report, 56, state.unicastPort);
    Put16(report, 60, state.symbolRate);
    Put16(report, 62, state.lbandTenths);
    report[64] = state.lnb;
    if (k500) {
        report[67] = 0x03;  // locked
        Put16(report, 70, -50);
        Put16(report, 72, 875);
        report[98] = state.igmp ? 0x04 : 0;
        Put16(report, 132, state.broadcastPort);
        Put16(report, 134, state.lo);
    } else {
        report[66] = 0x11;  // signal and data lock
        report[67] = 100;
        report[100] = state.igmp ? 0x04 : 0;
        Put16(report, 134, state.broadcastPort);
        Put16(report, 136, state.lo);
    }
    return report;
}

// The size is tested before the signature, and nothing in the state changes until both have
// passed. A status request is unsigned and must match its six bytes exactly, length included.
std::vector<uint8_t> RemoteHandle(RemoteState& state, uint16_t port, std::span<const uint8_t> datagram)
{
    switch (port) {
    case kStatusPort: {
        static const uint8_t request[6] = {'G', 'G', 'H', 'H', 'I', 'I'};
        if (!std::equal(datagram.begin(), datagram.end(), std::begin(request), std::end(request))) return {};
        return RemoteReport(state);
    }
    case kLoginPort:
        if (datagram.size() != 248 || !Verified(state, datagram)) return {};
        return std::vector<uint8_t>(248, 0);
    case kRfPort:
        if (datagram.size() != 30 || !Verified(state, datagram)) return {};
        state.symbolRate = Get16(datagram, 0);
        state.lbandTenths = Get16(datagram, 2);
        state.lnb = datagram[4];
        // Get16 returns an unsigned value, so the cast restores the sign: 0xd9ea is read as 55786
        // and kept as -9750.
        state.lo = static_cast<int16_t>(Get16(datagram, 6));
        return Echo(datagram);
    case kNetworkPort:
        if (datagram.size() != 46 || !Verified(state, datagram)) return {};
        state.ip = Get32(datagram, 0);
        state.mask = Get32(datagram, 4);
        state.gateway = Get32(datagram, 8);
        state.unicastIp = Get32(datagram, 12);
        state.unicastPort = Get16(datagram, 16);
        state.broadcastPort = Get16(datagram, 18);
        state.igmp = (Get16(datagram, 20) & 0x04) != 0;
        return Echo(datagram);
    case kRebootPort:
        if (datagram.size() != 26 || !Verified(state, datagram)) return {};
        if (!std::equal(kRebootGuardWord.begin(), kRebootGuardWord.end(), datagram.begin())) return {};
        ++state.reboots;
        return Echo(datagram);
    default:
        return {};
    }
}

RemoteHost::RemoteHost(const SignedModelInfo& model, uint8_t firmware)
{
    // Only the pointer is kept, so the model info must outlive the host and the states copied from
    // it.
    state_.model = &model;
    state_.firmware = firmware;
    state_.ip = testsupport::NextLoopbackAddress();
    Bind(state_.ip);
    thread_ = std::thread([this] { Run(); });
}

RemoteHost::~RemoteHost() { Stop(); }

// Can be called more than once, as a joined thread is no longer joinable. The wait in Run ends
// after 10 ms at the latest, which lets the thread notice the flag.
void RemoteHost::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

RemoteState RemoteHost::State() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

int RemoteHost::Received(uint16_t port) const
{
    std::lock_guard lock(mutex_);
    const auto found = received_.find(port);
    return found == received_.end() ? 0 : found->second;
}

// Clearing the list first drops the sockets of the previous address. A port that can't be bound is
// left out, and the others still work.
void RemoteHost::Bind(uint32_t address)
{
    sockets_.clear();
    for (uint16_t port : {kLoginPort, kNetworkPort, kRfPort, kStatusPort, kRebootPort}) {
        net::UdpSocket socket;
        if (!socket.Open() || !socket.Bind(address, port)) continue;
        sockets_.emplace_back(port, std::move(socket));
    }
}

void RemoteHost::Run()
{
    std::vector<uint8_t> datagram(1500);
    while (!stop_) {
        std::vector<const net::UdpSocket*> waiting;
        // Rebuilt on each pass because Bind replaces the sockets. The order matches sockets_, so
        // the index returned by the wait fits both lists.
        for (const auto& entry : sockets_) waiting.push_back(&entry.second);
        const int ready = net::WaitAnyReadable(waiting, std::chrono::milliseconds(10));
        if (ready < 0) continue;
        auto& [port, socket] = sockets_[static_cast<size_t>(ready)];
        uint32_t sender = 0;
        uint16_t senderPort = 0;
        const long length = socket.ReceiveFrom(datagram.data(), datagram.size(), sender, senderPort);
        if (length < 0) continue;
        const std::span<const uint8_t> bytes(datagram.data(), std::min<size_t>(static_cast<size_t>(length), 1500));
        std::vector<uint8_t> answer;
        uint32_t moveTo = 0;
        {
            std::lock_guard lock(mutex_);
            ++received_[port];
            // Counted just before, so tries that get no echo still show in Received, while the
            // state stays unchanged.
            if (port == kNetworkPort && !echoNetwork_) continue;
            const uint32_t before = state_.ip;
            answer = RemoteHandle(state_, port, bytes);
            if (port == kNetworkPort && state_.ip != before) {
                if (move_)
                    moveTo = state_.ip;
                else
                    state_.ip = before;  // keeps its address until it restarts
            }
        }
        // The reply must leave through the old socket before Bind destroys it, so the sender gets
        // its echo from the address it wrote to.
        if (!answer.empty()) socket.SendTo(answer.data(), answer.size(), sender, senderPort);
        if (moveTo) Bind(moveTo);
    }
}

}  // namespace familytest
