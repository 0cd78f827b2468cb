#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "console/download/DownloadMessages.h"
#include "platform/net/UdpSocket.h"

namespace download {

// One datagram sent or received: the peer's address and port, the length and the bytes.
struct DatagramRecord {
    std::string address;  // dotted decimal
    uint32_t ip = 0;      // the same, host order
    int port = 0;
    int length = 0;
    std::array<uint8_t, kMaxDatagram> data{};

    std::span<const uint8_t> Bytes() const { return std::span(data).first(static_cast<size_t>(length)); }
};

// What a wait takes of the datagrams from the right port and sender (the announcement's MAC).
using DatagramFilter = std::function<bool(const DatagramRecord&)>;

// The download's own UDP socket, apart from the receiver's command channels: bound to a chosen
// local port, broadcast allowed, every receive bounded by its receive time-out. It keeps the
// download's peer (DownloadTarget) and the MAC of the loader it took (bootloaderMac).
//
// Replies count only from the peer: once DownloadTarget is set, a datagram from any other
// address is passed over like one from a wrong port.
class DownloadSocket {
public:
    static constexpr int kMostPassedOver = 500;  // datagrams a wait passes over before it gives up

    explicit DownloadSocket(uint32_t broadcastAddress = net::kBroadcastAddress) : broadcastAddress_(broadcastAddress) {}

    // Closes the socket when open, then opens it bound to the address and port with the receive
    // time-out; 0, or the system's error code.
    int OpenDownloadSocket(uint32_t bindAddress, uint16_t localPort, std::chrono::milliseconds receiveTimeout);
    void Close() { socket_.Close(); }
    bool IsOpen() const { return socket_.IsOpen(); }
    void SetReceiveTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds ReceiveTimeout() const { return receiveTimeout_; }

    // The peer's address text; one that is not four numbers 0-255 leaves no peer, and nothing is
    // sent until one is set.
    void SetDownloadTarget(const std::string& ipText);
    const std::string& DownloadTarget() const { return target_; }
    std::optional<uint32_t> TargetAddress() const { return targetAddress_; }

    BootloaderMac bootloaderMac{};

    // Sends the record's bytes to its address and port; false when nothing went out.
    bool SendDatagram(const DatagramRecord& record);
    // The same to the broadcast address.
    bool BroadcastDatagram(const DatagramRecord& record);
    // Receives one datagram within the receive time-out; false when none came (or the socket
    // failed). A datagram longer than kMaxDatagram is cut.
    bool ReceiveDatagram(DatagramRecord& record);
    // Receives until a datagram from the port (and the peer, once set) that the filter takes
    // arrives: true; false when the receive time-out since the start of the wait passed or
    // kMostPassedOver others came first.
    bool WaitFromPort(DatagramRecord& record, uint16_t port, const DatagramFilter& accept = {});
    // Drops what is queued, sends the message to the peer's port and waits as WaitFromPort.
    bool SendAndWait(DatagramRecord& reply, std::span<const uint8_t> message, uint16_t port,
                     const DatagramFilter& accept = {});
    // Drops what is queued, sends the message to the peer's port, then takes the first datagram
    // from that port and the peer of at least minimumLength bytes whose first word echoes the
    // message's: true. False when the receive time-out since the send passes first.
    bool SendAndWaitEcho(DatagramRecord& reply, std::span<const uint8_t> message, uint16_t port,
                         size_t minimumLength);

private:
    bool ReceiveBefore(DatagramRecord& record, std::chrono::steady_clock::time_point deadline);
    bool FromPeer(const DatagramRecord& record, uint16_t port) const;
    bool SendToPeer(std::span<const uint8_t> message, uint16_t port);

    net::UdpSocket socket_;
    uint32_t broadcastAddress_;
    std::chrono::milliseconds receiveTimeout_{0};
    std::string target_;
    std::optional<uint32_t> targetAddress_;
};

}  // namespace download
