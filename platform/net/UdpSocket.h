#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A small UDP layer over POSIX sockets. Addresses are IPv4 in host byte order.
namespace net {

// Parses dotted decimal: exactly four numbers 0-255 separated by points, nothing else.
std::optional<uint32_t> ParseIPv4(std::string_view text);
std::string FormatIPv4(uint32_t address);

constexpr uint32_t kAnyAddress = 0;
constexpr uint32_t kBroadcastAddress = 0xffffffffu;

bool IsLoopback(uint32_t address);
bool IsMulticast(uint32_t address);

// Woken: the wait was ended by its WakeSignal.
enum class WaitResult { Readable, TimedOut, Error, Woken };

// Ends another thread's wait on a socket at once (UdpSocket::WaitReadable with the signal). A
// raised signal stays raised until the waiting thread clears it, so a raise just before the wait
// still ends it. The waiting side makes its event on first use: until then Raise costs nothing.
class WakeSignal {
public:
    WakeSignal() = default;
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Any thread.
    void Raise();
    // The waiting thread: lowers the signal; false when no event could be made.
    bool Clear();

private:
    friend class UdpSocket;
    std::atomic<int> fd_{-1};
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket() { Close(); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;

    // Creates the socket; false when the system refuses one.
    bool Open();
    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    int Handle() const { return fd_; }

    bool SetReuseAddress(bool on);
    bool SetBroadcast(bool on);
    bool SetReceiveBufferSize(int bytes);
    // How long a receive on the socket blocks at most (0: without limit); a receive that times
    // out fails (EAGAIN).
    bool SetReceiveTimeout(std::chrono::milliseconds timeout);

    bool Bind(uint32_t address, uint16_t port);
    bool Connect(uint32_t address, uint16_t port);
    std::optional<uint16_t> LocalPort() const;

    // Bytes sent, or -1.
    long Send(const void* data, size_t length);
    long SendTo(const void* data, size_t length, uint32_t address, uint16_t port);

    // The datagram's true length (it may exceed capacity; only capacity bytes are copied), or -1.
    long Receive(void* buffer, size_t capacity);
    long ReceiveFrom(void* buffer, size_t capacity, uint32_t& address, uint16_t& port);

    // Error also when the peer's host reported an error (port unreachable); the report is
    // cleared, so the next send goes out.
    WaitResult WaitReadable(std::chrono::microseconds timeout) const;
    // The same wait, also ended (Woken) by the signal; Clear it first.
    WaitResult WaitReadable(std::chrono::microseconds timeout, const WakeSignal& wake) const;
    // Discards every datagram already queued; returns how many were dropped.
    int Drain();
    // The same, handing `seen` each datagram dropped as far as buffer holds it, and its true length.
    int Drain(std::span<uint8_t> buffer,
              const std::function<void(std::span<const uint8_t> datagram, size_t length)>& seen);

private:
    int fd_ = -1;
};

// Waits until one of the sockets is readable: its index, -1 on time-out, -2 on error.
int WaitAnyReadable(std::span<const UdpSocket* const> sockets, std::chrono::microseconds timeout);

}  // namespace net
