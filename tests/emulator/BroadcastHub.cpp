/*
 * Reads datagrams from one loopback socket on a background thread and passes each to the attached
 * receivers in turn on that same thread, so one receiver finishes handling it before the next sees
 * it. The mutex guards the receiver list, while the stop flag and the count are atomic.
 */
#include "tests/emulator/BroadcastHub.h"

#include <array>

#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {

BroadcastHub::BroadcastHub(uint32_t address, uint16_t port) : address_(address), port_(port) {}

BroadcastHub::~BroadcastHub()
{
    Stop();
}

void BroadcastHub::Attach(EmulatedReceiver& receiver)
{
    std::lock_guard lock(mutex_);
    receivers_.push_back(&receiver);
}

bool BroadcastHub::Start(std::string* error)
{
    const std::string where = net::FormatIPv4(address_) + ":" + std::to_string(port_);
    if (!net::IsLoopback(address_)) {
        if (error) *error = where + " is not on loopback";
        return false;
    }
    if (!socket_.Open() || !socket_.SetReceiveBufferSize(1 << 20) || !socket_.Bind(address_, port_)) {
        if (error) *error = "cannot bind " + where;
        socket_.Close();
        return false;
    }
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void BroadcastHub::Stop()
{
    // The thread must end before the socket closes, because Serve still reads from it. The
    // joinable test lets the destructor call this again after an explicit Stop.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    socket_.Close();
}

void BroadcastHub::Serve()
{
    std::array<uint8_t, 1500> buffer{};
    while (!stop_) {
        // The timeout bounds how long Stop waits in join when nothing arrives.
        if (socket_.WaitReadable(std::chrono::milliseconds(10)) != net::WaitResult::Readable) continue;
        uint32_t sender = 0;
        uint16_t senderPort = 0;
        const long received = socket_.ReceiveFrom(buffer.data(), buffer.size(), sender, senderPort);
        if (received < 0) continue;
        const std::span<const uint8_t> datagram(buffer.data(), std::min(static_cast<size_t>(received), buffer.size()));
        ++broadcasts_;
        std::lock_guard lock(mutex_);
        for (EmulatedReceiver* receiver : receivers_) receiver->Deliver(port_, datagram, sender, senderPort);
    }
}

}  // namespace emulator
