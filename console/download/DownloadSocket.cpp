#include "console/download/DownloadSocket.h"

#include <algorithm>
#include <cerrno>

namespace download {

using Clock = std::chrono::steady_clock;

int DownloadSocket::OpenDownloadSocket(uint32_t bindAddress, uint16_t localPort,
                                       std::chrono::milliseconds receiveTimeout)
{
    socket_.Close();
    int error = 0;
    if (!socket_.Open())
        error = errno;
    else if (!socket_.SetReuseAddress(true) || !socket_.SetBroadcast(true) || !socket_.Bind(bindAddress, localPort))
        error = errno;
    if (error != 0) {
        socket_.Close();
        return error;
    }
    SetReceiveTimeout(receiveTimeout);
    return 0;
}

void DownloadSocket::SetReceiveTimeout(std::chrono::milliseconds timeout)
{
    receiveTimeout_ = std::max(timeout, std::chrono::milliseconds(1));
    // The socket's own bound as well: a receive after a wake-up without a datagram returns
    // instead of blocking.
    socket_.SetReceiveTimeout(receiveTimeout_);
}

void DownloadSocket::SetDownloadTarget(const std::string& ipText)
{
    target_ = ipText;
    targetAddress_ = net::ParseIPv4(ipText);
}

bool DownloadSocket::SendDatagram(const DatagramRecord& record)
{
    const std::optional<uint32_t> address = net::ParseIPv4(record.address);
    if (!address || record.port <= 0 || record.port > 0xffff) return false;
    const auto length = static_cast<size_t>(std::clamp(record.length, 0, static_cast<int>(kMaxDatagram)));
    return socket_.SendTo(record.data.data(), length, *address, static_cast<uint16_t>(record.port)) ==
           static_cast<long>(length);
}

bool DownloadSocket::BroadcastDatagram(const DatagramRecord& record)
{
    DatagramRecord broadcast = record;
    broadcast.address = net::FormatIPv4(broadcastAddress_);
    return SendDatagram(broadcast);
}

bool DownloadSocket::ReceiveBefore(DatagramRecord& record, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (socket_.WaitReadable(std::max(left, std::chrono::microseconds(0))) != net::WaitResult::Readable) return false;
    uint32_t address = 0;
    uint16_t port = 0;
    // A receive that would block (EAGAIN after the socket's time-out) ends the wait like a
    // time-out: it is never tried again in a loop.
    const long received = socket_.ReceiveFrom(record.data.data(), record.data.size(), address, port);
    if (received < 0) return false;
    record.ip = address;
    record.address = net::FormatIPv4(address);
    record.port = port;
    record.length = static_cast<int>(std::min(static_cast<size_t>(received), kMaxDatagram));
    return true;
}

bool DownloadSocket::ReceiveDatagram(DatagramRecord& record) { return ReceiveBefore(record, Clock::now() + receiveTimeout_); }

bool DownloadSocket::FromPeer(const DatagramRecord& record, uint16_t port) const
{
    return record.port == port && (target_.empty() || (targetAddress_ && record.ip == *targetAddress_));
}

bool DownloadSocket::WaitFromPort(DatagramRecord& record, uint16_t port, const DatagramFilter& accept)
{
    // One deadline for the whole wait: datagrams passed over (a loader's announcements keep
    // coming) do not prolong it.
    const auto deadline = Clock::now() + receiveTimeout_;
    for (int passedOver = 0; passedOver < kMostPassedOver && Clock::now() < deadline; ++passedOver) {
        if (!ReceiveBefore(record, deadline)) return false;
        if (FromPeer(record, port) && (!accept || accept(record))) return true;
    }
    return false;
}

bool DownloadSocket::SendToPeer(std::span<const uint8_t> message, uint16_t port)
{
    if (!targetAddress_ || message.size() > kMaxDatagram) return false;
    // A reply still queued from an earlier exchange must not answer this one.
    socket_.Drain();
    DatagramRecord out;
    out.address = target_;
    out.port = port;
    out.length = static_cast<int>(message.size());
    std::ranges::copy(message, out.data.begin());
    return SendDatagram(out);
}

bool DownloadSocket::SendAndWait(DatagramRecord& reply, std::span<const uint8_t> message, uint16_t port,
                                 const DatagramFilter& accept)
{
    return SendToPeer(message, port) && WaitFromPort(reply, port, accept);
}

bool DownloadSocket::SendAndWaitEcho(DatagramRecord& reply, std::span<const uint8_t> message, uint16_t port,
                                     size_t minimumLength)
{
    if (message.size() < 2 || !SendToPeer(message, port)) return false;
    const auto deadline = Clock::now() + receiveTimeout_;
    minimumLength = std::max<size_t>(minimumLength, 2);
    // One deadline for the whole wait: datagrams that are not the echo do not prolong it.
    while (Clock::now() < deadline && ReceiveBefore(reply, deadline)) {
        if (FromPeer(reply, port) && static_cast<size_t>(reply.length) >= minimumLength &&
            reply.data[0] == message[0] && reply.data[1] == message[1])
            return true;
    }
    return false;
}

}  // namespace download
