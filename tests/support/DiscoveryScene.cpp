/*
 * Plays the receivers' side of discovery with scripted datagrams sent from loopback sockets.
 * Hosts, replies and beacons are set up first; Start then runs one thread that waits for a request
 * and plays the replies, and a second one for beacons if there are any. These threads read the
 * lists without a lock, so the lists must stay unchanged until Stop. The probe responder works
 * apart from the scene, with one thread serving its two ports. Both end through an atomic flag
 * that is never cleared, so an object runs only once.
 */
#include "tests/support/DiscoveryScene.h"

#include <algorithm>

#include "tests/support/Loopback.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The order matters: the option needs an open socket, and address reuse has to be set before the
// bind it is meant to affect.
void OpenOn(net::UdpSocket& socket, uint32_t address, uint16_t port)
{
    socket.Open();
    socket.SetReuseAddress(true);
    socket.Bind(address, port);
}

}  // namespace

// Serials that differ only above bit 23 give the same MAC, since just three bytes are kept: 5 and
// 0x01000005 both end in 00-00-05.
std::array<uint8_t, 6> TestMac(uint32_t serial)
{
    return {0x02,
            0x51,
            0x73,
            static_cast<uint8_t>(serial >> 16),
            static_cast<uint8_t>(serial >> 8),
            static_cast<uint8_t>(serial)};
}

std::vector<uint8_t> IdentifyDatagram(uint16_t typeCode, const std::array<uint8_t, 6>& mac)
{
    IdentifyReply reply;
    reply.typeCode = typeCode;
    reply.mac = mac;
    const auto bytes = reply.Bytes();
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> StatusDatagram(uint8_t typeCode, const std::array<uint8_t, 6>& mac, size_t length,
                                    size_t macOffset, uint8_t byte33)
{
    std::vector<uint8_t> bytes(length, 0);
    if (length > 32) bytes[32] = typeCode;
    if (length > 33) bytes[33] = byte33;
    // The MAC is written last, so an offset that overlaps bytes 32 and 33 replaces the type code
    // and the mark. With offset 30, for example, the MAC covers bytes 30 to 35.
    if (macOffset + mac.size() <= length)
        std::copy(mac.begin(), mac.end(), bytes.begin() + static_cast<long>(macOffset));
    return bytes;
}

// The caller states the kind of datagram, so the MAC is read from the place for that kind without
// trying to parse the bytes first.
DiscoveredTestReceiver::DiscoveredTestReceiver(std::span<const uint8_t> datagram, bool status)
    : FakeReceiver({{DEVICE_TYPE, PARAM_SUPPORTED | PARAM_READABLE | PARAM_KEY},
                    {RECEIVER_MAC, PARAM_SUPPORTED | PARAM_READABLE | PARAM_KEY},
                    {RECEIVER_IP, PARAM_SUPPORTED | PARAM_READABLE | PARAM_WRITABLE | PARAM_KEY},
                    {BROADCAST_STATUS_PORT, PARAM_SUPPORTED | PARAM_READABLE | PARAM_WRITABLE}})
{
    SetCurrentParam(RECEIVER_MAC, status ? ReceiverFactory::MacFromStatusBroadcast(datagram)
                                         : ReceiverFactory::MacFromDiscoveryReply(datagram));
}

const ReceiverFactoryRegistry& TestRegistry()
{
    static const ReceiverFactoryRegistry registry = [] {
        ReceiverFactoryRegistry r;
        // The two makers differ only in the flag they pass, which ties each type code to one kind
        // of datagram.
        r.Register(kTestIdentifyCode, [](std::span<const uint8_t> datagram) {
            return std::make_unique<DiscoveredTestReceiver>(datagram, false);
        });
        r.Register(kTestStatusCode, [](std::span<const uint8_t> datagram) {
            return std::make_unique<DiscoveredTestReceiver>(datagram, true);
        });
        return r;
    }();
    return registry;
}

// The hub is bound here and not in Start, so a request sent before the thread runs can wait in the
// socket's queue.
DiscoveryScene::DiscoveryScene() : console_(NextLoopbackAddress()), hubAddress_(NextLoopbackAddress())
{
    OpenOn(hub_, hubAddress_, 2048);
}

DiscoveryScene::~DiscoveryScene()
{
    Stop();
}

DiscoveryOptions DiscoveryScene::Options() const
{
    DiscoveryOptions options;
    options.broadcastAddress = hubAddress_;
    options.discoveryPort = 2048;
    options.localAddress = console_;
    options.legacyPorts.clear();
    options.replyWindow = milliseconds(300);
    options.knownReceiverWindow = milliseconds(150);
    options.phaseLimit = milliseconds(5000);
    return options;
}

// The host's socket can use the same port 2048 as the hub because each has its own loopback
// address. Replies sent through it carry the host's address as their source. Hosts are only
// appended, so an index stays valid.
int DiscoveryScene::AddHost()
{
    auto host = std::make_unique<Host>();
    host->address = NextLoopbackAddress();
    OpenOn(host->socket, host->address, 2048);
    hosts_.push_back(std::move(host));
    return static_cast<int>(hosts_.size()) - 1;
}

// An index that AddHost did not return, a negative one included, makes at() throw.
uint32_t DiscoveryScene::HostAddress(int host) const
{
    return hosts_.at(static_cast<size_t>(host))->address;
}

// The delay counts from the step before, whichever host sent it: steps with 0, 50 and 50 ms go out
// about 0, 50 and 100 ms after the request.
void DiscoveryScene::Reply(int host, std::vector<uint8_t> bytes, milliseconds after)
{
    steps_.push_back(Step{host, std::move(bytes), after});
}

void DiscoveryScene::Broadcast(int host, uint16_t port, std::vector<uint8_t> bytes, milliseconds every)
{
    beacons_.push_back(Beacon{host, port, std::move(bytes), every});
}

void DiscoveryScene::Start()
{
    hubThread_ = std::thread([this] { RunHub(); });
    if (!beacons_.empty()) beaconThread_ = std::thread([this] { RunBeacons(); });
}

// The flag is set before the joins, since the threads end only when they see it. The joinable
// checks let the destructor call this again after a test has stopped the scene, or when it was
// never started.
void DiscoveryScene::Stop()
{
    stop_ = true;
    if (hubThread_.joinable()) hubThread_.join();
    if (beaconThread_.joinable()) beaconThread_.join();
}

void DiscoveryScene::RunHub()
{
    std::array<uint8_t, 1500> buffer{};
    uint32_t asker = 0;
    uint16_t askerPort = 0;
    for (;;) {
        if (stop_) return;
        // The short wait lets the loop look at stop_ about every 10 ms even if no request comes.
        if (hub_.WaitReadable(milliseconds(10)) != net::WaitResult::Readable) continue;
        const long length = hub_.ReceiveFrom(buffer.data(), buffer.size(), asker, askerPort);
        // Datagrams that are not a DiscoveryRequest are dropped. The first valid one ends the
        // loop, and its sender gets every reply from then on; later requests are not read.
        if (length > 0 && DiscoveryRequest::Parse(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(length))))
            break;
    }
    // Set before any reply, so a test can see that the request came even in a scene without
    // replies.
    requestSeen_ = true;
    do {
        for (const Step& step : steps_) {
            // The delay is slept in slices of 1 ms so that Stop does not have to wait for a long
            // one to pass.
            const auto until = Clock::now() + step.after;
            while (!stop_ && Clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
            if (stop_) return;
            hosts_[static_cast<size_t>(step.host)]->socket.SendTo(step.bytes.data(), step.bytes.size(), asker,
                                                                  askerPort);
        }
        // The pause follows the whole list, not each reply: steps of 0 and 20 ms with a repeat of
        // 100 ms start a new round about every 120 ms. With a repeat of zero the list is played
        // once and the thread ends.
        const auto until = Clock::now() + repeat_;
        while (!stop_ && Clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
    } while (repeat_.count() > 0 && !stop_);
}

void DiscoveryScene::RunBeacons()
{
    // Every beacon is due at once, so the first round goes out as soon as the thread runs.
    std::vector<Clock::time_point> next(beacons_.size(), Clock::now());
    while (!stop_) {
        const auto now = Clock::now();
        for (size_t i = 0; i < beacons_.size(); ++i) {
            if (now < next[i]) continue;
            const Beacon& beacon = beacons_[i];
            hosts_[static_cast<size_t>(beacon.host)]->socket.SendTo(beacon.bytes.data(), beacon.bytes.size(), console_,
                                                                    beacon.port);
            // The next time counts from this round and not from the time that was due, so a late
            // round is not followed by a burst to catch up.
            next[i] = now + beacon.every;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
}

ProbeResponder::ProbeResponder(uint16_t statusPort, uint16_t discoveryPort) : address_(NextLoopbackAddress())
{
    OpenOn(status_, address_, statusPort);
    OpenOn(discovery_, address_, discoveryPort);
}

ProbeResponder::~ProbeResponder()
{
    Stop();
}

// The answers have to be set before this call, as the thread reads them without a lock.
void ProbeResponder::Start()
{
    thread_ = std::thread([this] { Run(); });
}

void ProbeResponder::Stop()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void ProbeResponder::Run()
{
    // The order of this array gives ready its meaning: index 0 is the status port and 1 the
    // discovery port.
    const net::UdpSocket* sockets[] = {&status_, &discovery_};
    std::array<uint8_t, 1500> buffer{};
    while (!stop_) {
        const int ready = net::WaitAnyReadable(sockets, milliseconds(10));
        if (ready < 0) continue;
        const bool isStatus = ready == 0;
        net::UdpSocket& socket = isStatus ? status_ : discovery_;
        uint32_t asker = 0;
        uint16_t askerPort = 0;
        const long length = socket.ReceiveFrom(buffer.data(), buffer.size(), asker, askerPort);
        if (length <= 0) continue;
        const std::span<const uint8_t> request(buffer.data(), static_cast<size_t>(length));
        const std::vector<uint8_t>* answer = nullptr;
        // The four-iterator form of equal also compares the lengths, so a request that is cut
        // short or has extra bytes is neither counted nor answered.
        if (isStatus &&
            std::equal(request.begin(), request.end(), StatusRequestBytes.begin(), StatusRequestBytes.end())) {
            ++statusRequests_;
            answer = &statusAnswer_;
        } else if (!isStatus && DiscoveryRequest::Parse(request)) {
            ++discoveryRequests_;
            answer = &discoveryAnswer_;
        }
        // The counters went up before this check, so a responder without an answer still shows
        // that it was asked.
        if (answer && !answer->empty()) socket.SendTo(answer->data(), answer->size(), asker, askerPort);
    }
}

}  // namespace testsupport
