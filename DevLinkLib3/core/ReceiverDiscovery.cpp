#include "core/ReceiverDiscovery.h"

#include <algorithm>
#include <thread>

#include "core/ReceiverDevice.h"

namespace {

using Clock = std::chrono::steady_clock;
using Buffer = std::array<uint8_t, kStatusBufferSize>;

// The datagram received, as long as it really is; nothing for an empty one, one larger than
// a StatusReport may be, or a receive error.
std::optional<std::span<const uint8_t>> Received(const Buffer& buffer, long length)
{
    if (length <= 0 || static_cast<size_t>(length) > buffer.size()) return std::nullopt;
    return std::span<const uint8_t>(buffer.data(), static_cast<size_t>(length));
}

// The receiver the factory made of a datagram, kept only when it is the one whose MAC discovery
// read from that datagram: an object without that identity would be listed again for every
// repeat of the datagram.
std::unique_ptr<ReceiverDevice> IdentifiedBy(std::unique_ptr<ReceiverDevice> receiver, const std::string& mac)
{
    if (receiver && !receiver->ParamEquals(RECEIVER_MAC, mac, false)) return nullptr;
    return receiver;
}

std::chrono::microseconds Until(Clock::time_point deadline)
{
    return std::max(std::chrono::microseconds(0),
                    std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()));
}

// When a discovery phase stops: a reply window that restarts with every datagram that asked
// for another round (a stray one restarts nothing), the known-receiver window after the last
// new receiver, the phase's total limit and the list's size limit.
class PhaseClock {
public:
    explicit PhaseClock(const DiscoveryOptions& options)
        : options_(options), start_(Clock::now()), lastNew_(start_), roundEnd_(start_ + options.replyWindow)
    {
    }
    Clock::time_point Deadline() const { return std::min(roundEnd_, start_ + options_.phaseLimit); }
    bool Over(const ReceiverList& list) const
    {
        return Clock::now() >= Deadline() || list.GetCount() >= options_.maxReceivers;
    }
    // A receiver already listed answered again: true when that asks for another round.
    bool KnownAnswered()
    {
        const auto now = Clock::now();
        if (now - lastNew_ >= options_.knownReceiverWindow) return false;
        roundEnd_ = now + options_.replyWindow;
        return true;
    }
    void NewReceiver()
    {
        lastNew_ = Clock::now();
        roundEnd_ = lastNew_ + options_.replyWindow;
    }

private:
    const DiscoveryOptions& options_;
    Clock::time_point start_;
    Clock::time_point lastNew_;
    Clock::time_point roundEnd_;
};

// One request on a connected socket: the answer, or nothing when the send was short, the wait
// failed or timed out, the receive failed, or the answer was empty or larger than a StatusReport
// may be. A datagram already queued is dropped first, so a late answer to an earlier request is
// never taken for this one.
std::optional<std::span<const uint8_t>> Ask(net::UdpSocket& socket, std::span<const uint8_t> request,
                                            std::chrono::milliseconds pause, std::chrono::milliseconds wait,
                                            Buffer& buffer)
{
    socket.Drain();
    if (socket.Send(request.data(), request.size()) != static_cast<long>(request.size())) return std::nullopt;
    std::this_thread::sleep_for(pause);
    if (socket.WaitReadable(wait) != net::WaitResult::Readable) return std::nullopt;
    return Received(buffer, socket.Receive(buffer.data(), buffer.size()));
}

}  // namespace

int LegacyStatusPortCount()
{
    return static_cast<int>(LegacyStatusPorts.size());
}

uint16_t LegacyStatusPortAt(int index)
{
    if (index < 0 || index >= LegacyStatusPortCount()) return 0;
    return LegacyStatusPorts[static_cast<size_t>(index)];
}

int LegacyStatusPortIndex(int port)
{
    const auto at = std::find(LegacyStatusPorts.begin(), LegacyStatusPorts.end(), port);
    return at == LegacyStatusPorts.end() ? -1 : static_cast<int>(at - LegacyStatusPorts.begin());
}

ReceiverDiscovery::ReceiverDiscovery() : ReceiverDiscovery(DiscoveryOptions{}) {}

ReceiverDiscovery::ReceiverDiscovery(DiscoveryOptions options) : options_(std::move(options)) {}

ReceiverDiscovery::ReceiverDiscovery(DiscoveryOptions options, const ReceiverFactoryRegistry& registry)
    : options_(std::move(options)), factory_(registry)
{
}

ReceiverDiscovery::~ReceiverDiscovery() = default;

bool ReceiverDiscovery::DiscoverAll(ReceiverList& list, ReceiverOwner& owner)
{
    DiscoverReplies(list, owner);
    DiscoverBroadcasts(list, owner);
    return true;
}

// The newer receivers answer a broadcast DiscoveryRequest with an IdentifyReply.
void ReceiverDiscovery::DiscoverReplies(ReceiverList& list, ReceiverOwner& owner)
{
    net::UdpSocket socket;
    if (!socket.Open()) return;
    socket.SetReuseAddress(true);
    socket.SetBroadcast(true);
    socket.SetReceiveBufferSize(options_.receiveBufferBytes);
    if (!socket.Bind(options_.localAddress, 0)) return;
    const auto request = DiscoveryRequest::Make().Bytes();
    socket.SendTo(request.data(), request.size(), options_.broadcastAddress, options_.discoveryPort);

    PhaseClock clock(options_);
    Buffer buffer{};
    while (!clock.Over(list)) {
        if (socket.WaitReadable(Until(clock.Deadline())) != net::WaitResult::Readable) break;
        uint32_t sender = 0;
        uint16_t senderPort = 0;
        const long length = socket.ReceiveFrom(buffer.data(), buffer.size(), sender, senderPort);
        if (length < 0) break;
        const auto datagram = Received(buffer, length);
        if (!datagram) continue;
        const std::string mac = ReceiverFactory::MacFromDiscoveryReply(*datagram);
        if (mac.empty()) continue;
        const std::string senderText = net::FormatIPv4(sender);
        if (list.FindByMacAndIp(mac, senderText)) {
            if (!clock.KnownAnswered()) break;
            continue;
        }
        if (ReceiverDevice* receiver =
                owner.Adopt(IdentifiedBy(factory_.CreateFromReply(*datagram, senderText, 0, false), mac))) {
            list.Append(receiver);
            clock.NewReceiver();
        }
    }
}

// The older receivers broadcast StatusReports unasked to the legacy ports.
void ReceiverDiscovery::DiscoverBroadcasts(ReceiverList& list, ReceiverOwner& owner)
{
    std::vector<net::UdpSocket> sockets;
    std::vector<uint16_t> ports;
    for (uint16_t port : options_.legacyPorts) {
        net::UdpSocket socket;
        if (!socket.Open()) continue;
        socket.SetReuseAddress(true);
        socket.SetReceiveBufferSize(options_.receiveBufferBytes);
        if (!socket.Bind(options_.localAddress, port)) continue;
        sockets.push_back(std::move(socket));
        ports.push_back(port);
    }
    if (sockets.empty()) return;
    std::vector<const net::UdpSocket*> waitSet;
    for (const net::UdpSocket& socket : sockets) waitSet.push_back(&socket);

    PhaseClock clock(options_);
    Buffer buffer{};
    bool another = true;
    while (another && !clock.Over(list)) {
        if (net::WaitAnyReadable(waitSet, Until(clock.Deadline())) < 0) break;
        bool identified = false;
        another = false;
        for (size_t i = 0; i < sockets.size() && list.GetCount() < options_.maxReceivers; ++i) {
            if (sockets[i].WaitReadable(std::chrono::microseconds(0)) != net::WaitResult::Readable) continue;
            uint32_t sender = 0;
            uint16_t senderPort = 0;
            const auto datagram =
                Received(buffer, sockets[i].ReceiveFrom(buffer.data(), buffer.size(), sender, senderPort));
            if (!datagram) continue;
            const std::string mac = ReceiverFactory::MacFromStatusBroadcast(*datagram);
            if (mac.empty()) continue;
            const std::string senderText = net::FormatIPv4(sender);
            if (list.FindByMacAndIp(mac, senderText)) {
                identified = true;
                another |= clock.KnownAnswered();
                continue;
            }
            if (ReceiverDevice* receiver =
                    owner.Adopt(IdentifiedBy(factory_.CreateFromReply(*datagram, senderText, ports[i], true), mac))) {
                list.Append(receiver);
                clock.NewReceiver();
                identified = true;
                another = true;
            }
        }
        // A round that only brought datagrams nobody could use asks for nothing and ends nothing.
        if (!identified) another = true;
    }
}

std::unique_ptr<ReceiverDevice> ReceiverDiscovery::ProbeAddress(const std::string& ip, int timeoutMs, int tries,
                                                                int mode)
{
    const std::optional<uint32_t> address = net::ParseIPv4(ip);
    if (!address || *address == net::kAnyAddress || *address == net::kBroadcastAddress || net::IsMulticast(*address))
        return nullptr;
    if (mode < 0 || mode > 2) return nullptr;
    const bool askStatus = mode != 2;
    const bool askIdentity = mode != 1;
    auto connect = [&](net::UdpSocket& socket, uint16_t port) {
        if (!socket.Open()) return false;
        socket.SetReuseAddress(true);
        if (options_.localAddress != net::kAnyAddress && !socket.Bind(options_.localAddress, 0)) return false;
        return socket.Connect(*address, port);
    };
    net::UdpSocket statusSocket;
    net::UdpSocket identitySocket;
    if (askStatus && !connect(statusSocket, options_.probeStatusPort)) return nullptr;
    if (askIdentity && !connect(identitySocket, options_.probeDiscoveryPort)) return nullptr;
    const auto request = DiscoveryRequest::Make().Bytes();
    const std::string host = net::FormatIPv4(*address);
    const auto wait = std::chrono::milliseconds(std::max(0, timeoutMs));

    // The first answer is handled whatever it holds: a receiver of an unknown type ends the probe
    // with null. A step that got no answer (a receive error, an empty or oversized datagram among
    // them) fails alone, and the probe goes on with the next.
    Buffer buffer{};
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (askStatus)
            if (const auto answer = Ask(statusSocket, StatusRequestBytes, options_.probePause, wait, buffer))
                return factory_.CreateFromReply(*answer, host, 0, true);
        if (askIdentity)
            if (const auto answer = Ask(identitySocket, request, options_.probePause, wait, buffer))
                return factory_.CreateFromReply(*answer, host, 0, false);
    }
    return nullptr;
}

int ReceiverDiscovery::FindFreeStatusPort(uint16_t& port)
{
    bool anySocket = false;
    for (uint16_t candidate : options_.legacyPorts) {
        net::UdpSocket socket;
        if (!socket.Open()) continue;
        anySocket = true;
        if (socket.Bind(options_.localAddress, candidate)) {
            port = candidate;
            return 0;
        }
    }
    return anySocket ? -1 : 1;
}
