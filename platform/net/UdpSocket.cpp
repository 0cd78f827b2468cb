/*
 * Wraps one IPv4 UDP socket descriptor, with address text conversion and waits that another thread
 * can end. Addresses and ports stay in host byte order here and are swapped only where a
 * sockaddr_in is filled or read. Both kinds of wait go through PollWithRetry, which holds them to
 * one deadline. A descriptor of -1 means closed, and socket calls on it fail without reaching the
 * system. For a wait with a WakeSignal, the waiting thread calls Clear first, since that call also
 * creates the event.
 */
#include "platform/net/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

namespace net {
namespace {

sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(address);
    sa.sin_port = htons(port);
    return sa;
}

const sockaddr* AsSockaddr(const sockaddr_in* sa) { return reinterpret_cast<const sockaddr*>(sa); }
sockaddr* AsSockaddr(sockaddr_in* sa) { return reinterpret_cast<sockaddr*>(sa); }

timespec ToTimespec(std::chrono::microseconds timeout)
{
    // A deadline already passed gives a negative remainder, which ppoll would refuse with EINVAL;
    // zero makes it a last look without blocking.
    if (timeout.count() < 0) timeout = std::chrono::microseconds(0);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(timeout.count() / 1000000);
    // 2,500,000 microseconds become 2 s and 500,000,000 ns.
    ts.tv_nsec = static_cast<long>(timeout.count() % 1000000) * 1000;
    return ts;
}

// The deadline is fixed once, so a signal that interrupts the wait does not lengthen it:
// interrupted after 30 of 100 ms, the next round waits about 70.
int PollWithRetry(pollfd* fds, nfds_t count, std::chrono::microseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        const timespec ts = ToTimespec(left);
        const int ready = ppoll(fds, count, &ts, nullptr);
        if (ready >= 0 || errno != EINTR) return ready;
    }
}

bool SetIntOption(int fd, int level, int name, int value)
{
    return fd >= 0 && setsockopt(fd, level, name, &value, sizeof value) == 0;
}

}  // namespace

std::optional<uint32_t> ParseIPv4(std::string_view text)
{
    uint32_t result = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
        size_t digits = 0;
        uint32_t value = 0;
        // Stopping at the fourth digit bounds value to 9999, so a long run of digits cannot
        // overflow before it is rejected below.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
        result = (result << 8) | value;
    }
    if (i != text.size()) return std::nullopt;
    return result;
}

std::string FormatIPv4(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xff) + "." +
           std::to_string((address >> 8) & 0xff) + "." + std::to_string(address & 0xff);
}

bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }
bool IsMulticast(uint32_t address) { return (address >> 28) == 0xe; }

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        // The source gives up the descriptor, so its destructor cannot close the one now owned
        // here.
        other.fd_ = -1;
    }
    return *this;
}

bool UdpSocket::Open()
{
    // Reopening drops the old descriptor along with its options and binding; they have to be set
    // again.
    Close();
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return fd_ >= 0;
}

void UdpSocket::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool UdpSocket::SetReuseAddress(bool on) { return SetIntOption(fd_, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }
bool UdpSocket::SetBroadcast(bool on) { return SetIntOption(fd_, SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }
bool UdpSocket::SetReceiveBufferSize(int bytes) { return SetIntOption(fd_, SOL_SOCKET, SO_RCVBUF, bytes); }

bool UdpSocket::SetReceiveTimeout(std::chrono::milliseconds timeout)
{
    if (fd_ < 0 || timeout.count() < 0) return false;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    // 1500 ms become 1 s and 500,000 microseconds.
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    return setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool UdpSocket::Bind(uint32_t address, uint16_t port)
{
    const sockaddr_in sa = MakeAddress(address, port);
    return fd_ >= 0 && ::bind(fd_, AsSockaddr(&sa), sizeof sa) == 0;
}

// On a datagram socket this sends nothing: it fixes the peer that Send uses and limits reception
// to that peer's datagrams.
bool UdpSocket::Connect(uint32_t address, uint16_t port)
{
    const sockaddr_in sa = MakeAddress(address, port);
    return fd_ >= 0 && ::connect(fd_, AsSockaddr(&sa), sizeof sa) == 0;
}

// After a Bind to port 0 this tells which port the system picked.
std::optional<uint16_t> UdpSocket::LocalPort() const
{
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (fd_ < 0 || getsockname(fd_, AsSockaddr(&sa), &length) != 0) return std::nullopt;
    return ntohs(sa.sin_port);
}

long UdpSocket::Send(const void* data, size_t length)
{
    if (fd_ < 0) return -1;
    // MSG_NOSIGNAL makes a failure come back as an error rather than raise SIGPIPE.
    return ::send(fd_, data, length, MSG_NOSIGNAL);
}

long UdpSocket::SendTo(const void* data, size_t length, uint32_t address, uint16_t port)
{
    if (fd_ < 0) return -1;
    const sockaddr_in sa = MakeAddress(address, port);
    return ::sendto(fd_, data, length, MSG_NOSIGNAL, AsSockaddr(&sa), sizeof sa);
}

long UdpSocket::Receive(void* buffer, size_t capacity)
{
    if (fd_ < 0) return -1;
    long received;
    do {
        // MSG_TRUNC makes recv return the full datagram length even when the buffer is shorter, so
        // compare the result with capacity before reading that many bytes.
        received = ::recv(fd_, buffer, capacity, MSG_TRUNC);
    } while (received < 0 && errno == EINTR);
    return received;
}

long UdpSocket::ReceiveFrom(void* buffer, size_t capacity, uint32_t& address, uint16_t& port)
{
    if (fd_ < 0) return -1;
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    long received;
    do {
        received = ::recvfrom(fd_, buffer, capacity, MSG_TRUNC, AsSockaddr(&sa), &length);
    } while (received < 0 && errno == EINTR);
    // On failure the caller's address and port keep their earlier values.
    if (received >= 0) {
        address = ntohl(sa.sin_addr.s_addr);
        port = ntohs(sa.sin_port);
    }
    return received;
}

WakeSignal::~WakeSignal()
{
    const int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void WakeSignal::Raise()
{
    const int fd = fd_.load();
    if (fd < 0) return;  // nobody has waited yet: nothing to end
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

bool WakeSignal::Clear()
{
    int fd = fd_.load();
    // A new event starts at count zero, so it is already lowered and needs no read. Load and store
    // are separate steps, so only one thread may call Clear.
    if (fd < 0) {
        fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) return false;
        fd_.store(fd);
        return true;
    }
    uint64_t count = 0;
    // Reading resets the count to zero however many raises came before; with EFD_NONBLOCK it
    // returns at once when there were none.
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
    return true;
}

namespace {

WaitResult WaitOn(int socket, int wake, std::chrono::microseconds timeout)
{
    if (socket < 0) return WaitResult::Error;
    pollfd fds[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = PollWithRetry(fds, wake >= 0 ? 2 : 1, timeout);
    if (ready < 0) return WaitResult::Error;
    if (ready == 0) return WaitResult::TimedOut;
    // A waiting datagram wins over a raised signal, which stays raised and ends a later wait
    // unless Clear comes first.
    if (fds[0].revents & POLLIN) return WaitResult::Readable;
    if (fds[0].revents & POLLERR) {
        // An error the peer's host reported (port unreachable) is taken off the socket here: left
        // pending, it would fail the next send instead.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
        return WaitResult::Error;
    }
    if (wake >= 0 && (fds[1].revents & POLLIN)) return WaitResult::Woken;
    return WaitResult::Error;
}

}  // namespace

WaitResult UdpSocket::WaitReadable(std::chrono::microseconds timeout) const { return WaitOn(fd_, -1, timeout); }

WaitResult UdpSocket::WaitReadable(std::chrono::microseconds timeout, const WakeSignal& wake) const
{
    return WaitOn(fd_, wake.fd_.load(), timeout);
}

int UdpSocket::Drain()
{
    // One byte is enough, because the contents are thrown away.
    std::array<uint8_t, 1> byte{};
    return Drain(byte, [](std::span<const uint8_t>, size_t) {});
}

int UdpSocket::Drain(std::span<uint8_t> buffer,
                     const std::function<void(std::span<const uint8_t> datagram, size_t length)>& seen)
{
    if (fd_ < 0) return 0;
    int dropped = 0;
    // Eight errors are passed over in one drain and the ninth ends it, so a socket that keeps
    // failing cannot loop forever.
    int errors = 0;
    for (;;) {
        const long received = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        // Zero counts too: an empty datagram is valid in UDP.
        if (received >= 0) {
            ++dropped;
            const auto length = static_cast<size_t>(received);
            // A 10-byte datagram in a 4-byte buffer is handed over as 4 bytes with length 10.
            seen(std::span<const uint8_t>(buffer.data(), std::min(length, buffer.size())), length);
            continue;
        }
        // An error the peer's host reported (port unreachable) is handed out before the datagrams
        // still queued; only an empty queue ends the drain.
        if (errno == EAGAIN || errno == EWOULDBLOCK || ++errors > 8) break;
    }
    return dropped;
}

int WaitAnyReadable(std::span<const UdpSocket* const> sockets, std::chrono::microseconds timeout)
{
    std::vector<pollfd> fds;
    fds.reserve(sockets.size());
    // A null or closed socket is entered as -1, which poll ignores; keeping its place lets the
    // index returned match the caller's span.
    for (const UdpSocket* socket : sockets) fds.push_back({socket ? socket->Handle() : -1, POLLIN, 0});
    const int ready = PollWithRetry(fds.data(), fds.size(), timeout);
    if (ready < 0) return -2;
    if (ready == 0) return -1;
    // When several are readable, the lowest index is returned.
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN) return static_cast<int>(i);
    return -2;
}

}  // namespace net
