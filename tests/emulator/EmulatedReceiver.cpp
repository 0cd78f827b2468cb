/*
 * Runs one receiver on loopback, with a socket for each of its ports and one more on a port the
 * system picks, all read by one background thread. A datagram passes through ReadSocket to
 * Process, where the personality checks and handles it; Answer then applies the faults and queues
 * the reply, and SendDue sends it. Deliver enters the same path on its caller's thread. Methods
 * that hold the mutex call others that lock it again, so it must be recursive. MoveTo only notes a
 * new address, and the serving thread makes the switch.
 */
#include "tests/emulator/EmulatedReceiver.h"

#include <utility>

#include <algorithm>

namespace emulator {
namespace {

// A UDP length field cannot exceed 65535, so a datagram always fits.
constexpr size_t kLargestDatagram = 65536;
constexpr int kMostPerWake = 64;  // datagrams taken from one socket before the others get a turn
// No real port is negative, so this key in faults_ cannot collide with one.
constexpr int kEveryPort = -1;

// Derives a wrong reply from the real one: a runt of at most one byte, a first byte with one bit
// flipped (0x12 becomes 0x52), or one extra zero byte at the end.
Bytes DecoyOf(Decoy decoy, const Bytes& answer)
{
    Bytes bytes = answer;
    switch (decoy) {
    case Decoy::Runt: bytes.resize(std::min<size_t>(bytes.size(), 1)); break;
    case Decoy::OtherCode:
        bytes.resize(std::max<size_t>(bytes.size(), 2));
        bytes[0] ^= 0x40;
        break;
    case Decoy::OtherLength: bytes.push_back(0); break;
    }
    return bytes;
}

}  // namespace

EmulatedReceiver::EmulatedReceiver(ReceiverConfig config, std::unique_ptr<Personality> personality)
    : address_(config.address), config_(std::move(config)), personality_(std::move(personality))
{
    ports_ = config_.ports.empty() ? personality_->Ports() : config_.ports;
}

EmulatedReceiver::~EmulatedReceiver() { Stop(); }

bool EmulatedReceiver::Start(std::string* error)
{
    if (thread_.joinable()) {
        if (error) *error = "already serving";
        return false;
    }
    // Binding into locals leaves the members untouched when a port cannot be had.
    std::vector<net::UdpSocket> sockets;
    net::UdpSocket own;
    if (!Bind(address_, sockets, own, error)) return false;
    {
        std::lock_guard lock(mutex_);
        sockets_ = std::move(sockets);
        own_ = std::move(own);
    }
    stop_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

bool EmulatedReceiver::Bind(uint32_t address, std::vector<net::UdpSocket>& sockets, net::UdpSocket& own,
                            std::string* error) const
{
    return Bind(address, ports_, sockets, own, error);
}

// The sockets come out in the order of the ports, and the rest of the class relies on that shared
// index. On failure the vector may be partly bound, so callers must not use it.
bool EmulatedReceiver::Bind(uint32_t address, const std::vector<uint16_t>& ports, std::vector<net::UdpSocket>& sockets,
                            net::UdpSocket& own, std::string* error) const
{
    const std::string text = net::FormatIPv4(address);
    if (!net::IsLoopback(address)) {
        if (error) *error = text + " is not a loopback address";
        return false;
    }
    sockets.clear();
    sockets.resize(ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        // A real receiver has its ports to itself. Here a console on the same machine binds the
        // wildcard address on some of them (the firmware download's 6482), which address reuse
        // on both sides allows; datagrams to the receiver's own address still come here.
        if (!sockets[i].Open() || !sockets[i].SetReuseAddress(true) || !sockets[i].Bind(address, ports[i])) {
            if (error) *error = "cannot bind " + text + ":" + std::to_string(ports[i]);
            return false;
        }
    }
    // Port 0 lets the system choose. This socket carries Send's datagrams and receives the one
    // that wakes the thread in Stop.
    if (!own.Open() || !own.Bind(address, 0)) {
        if (error) *error = "cannot bind " + text;
        return false;
    }
    return true;
}

// True means the request was noted, not that the move succeeded. A second call before the switch
// replaces the first and discards any sockets prepared for it.
bool EmulatedReceiver::MoveTo(uint32_t address)
{
    if (!net::IsLoopback(address)) return false;
    std::lock_guard lock(mutex_);
    moveTo_ = address;
    prepared_.reset();
    return true;
}

bool EmulatedReceiver::MovePending() const
{
    std::lock_guard lock(mutex_);
    return moveTo_.has_value();
}

// Needs moveTo_ to be set. It uses the sockets Process prepared, if there are any, and otherwise
// binds here.
void EmulatedReceiver::Move()
{
    std::vector<net::UdpSocket> sockets;
    net::UdpSocket own;
    std::lock_guard lock(mutex_);
    const uint32_t address = *moveTo_;
    moveTo_.reset();
    if (std::optional<Place> place = std::exchange(prepared_, std::nullopt)) {
        ports_ = std::move(place->ports);
        sockets_.clear();
        own_.Close();
        // Queued replies refer to sockets by index, and those sockets are gone, so replies still
        // delayed at a move are lost.
        delayed_.clear();
        // With no sockets left the receiver stays silent and Deliver returns false; address_ keeps
        // its old value.
        if (!place->bound) return;
        sockets_ = std::move(place->sockets);
        own_ = std::move(place->own);
        address_ = address;
        return;
    }
    // The personality may listen elsewhere now (a receiver given another command port).
    if (config_.ports.empty()) ports_ = personality_->Ports();
    // The old sockets close before the new ones bind, so that the receiver may keep its address.
    sockets_.clear();
    own_.Close();
    delayed_.clear();
    if (!Bind(address, sockets, own, nullptr)) return;  // a receiver that cannot move falls silent
    sockets_ = std::move(sockets);
    own_ = std::move(own);
    address_ = address;
}

void EmulatedReceiver::Stop()
{
    if (!thread_.joinable()) return;
    // Set before the wake datagram goes out, so that the thread finds the flag when it wakes. The
    // lock below is released before the join, because the thread may need it to finish its round.
    stop_ = true;
    {
        std::lock_guard lock(mutex_);
        if (const auto port = own_.LocalPort()) {
            const uint8_t wake = 0;
            own_.SendTo(&wake, 1, address_, *port);
        }
    }
    thread_.join();
    std::lock_guard lock(mutex_);
    sockets_.clear();
    own_.Close();
    delayed_.clear();
}

std::vector<uint16_t> EmulatedReceiver::Ports() const
{
    std::lock_guard lock(mutex_);
    return ports_;
}

std::array<uint8_t, 6> EmulatedReceiver::Mac() const
{
    std::lock_guard lock(mutex_);
    return config_.mac;
}

void EmulatedReceiver::SetMac(const std::array<uint8_t, 6>& mac)
{
    std::lock_guard lock(mutex_);
    config_.mac = mac;
}

void EmulatedReceiver::SetPassword(const std::string& password)
{
    std::lock_guard lock(mutex_);
    config_.password = password;
}

uint16_t EmulatedReceiver::TypeCode() const
{
    std::lock_guard lock(mutex_);
    return config_.typeCode;
}

void EmulatedReceiver::SetTypeCode(uint16_t typeCode)
{
    std::lock_guard lock(mutex_);
    config_.typeCode = typeCode;
}

CommandAuthContext EmulatedReceiver::AuthContext() const
{
    std::lock_guard lock(mutex_);
    CommandAuthContext context;
    context.mac = config_.mac;
    SetContextPassword(context, config_.password);
    return context;
}

void EmulatedReceiver::SetFaults(const Faults& faults)
{
    std::lock_guard lock(mutex_);
    // A fresh slot also resets the dropped count, so dropFirst starts over.
    faults_[kEveryPort] = FaultSlot{faults, 0};
}

void EmulatedReceiver::SetFaults(uint16_t port, const Faults& faults)
{
    std::lock_guard lock(mutex_);
    // Faults for a port replace those for every port when Answer looks them up; the two are not
    // combined.
    faults_[port] = FaultSlot{faults, 0};
}

void EmulatedReceiver::ClearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<LoggedDatagram> EmulatedReceiver::Received(uint16_t port) const
{
    std::lock_guard lock(mutex_);
    std::vector<LoggedDatagram> result;
    std::ranges::copy_if(log_, std::back_inserter(result), [&](const LoggedDatagram& d) { return d.port == port; });
    return result;
}

std::vector<LoggedDatagram> EmulatedReceiver::Received() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

int EmulatedReceiver::ReceivedCount(uint16_t port) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::ranges::count(log_, port, &LoggedDatagram::port));
}

// Counts decoys and duplicates too, but not what SendFrom or Send put out directly.
int EmulatedReceiver::RepliesSent(uint16_t port) const
{
    std::lock_guard lock(mutex_);
    const auto it = repliesSent_.find(port);
    return it == repliesSent_.end() ? 0 : it->second;
}

// Datagrams already logged count, refused ones included: with two in the log, a count of 3 waits
// for one more. The calling thread must not hold the mutex already, since the wait releases only
// one level of it.
bool EmulatedReceiver::WaitForReceived(uint16_t port, int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return logChanged_.wait_for(lock, timeout, [&] {
        return std::ranges::count(log_, port, &LoggedDatagram::port) >= count;
    });
}

void EmulatedReceiver::ClearLog()
{
    std::lock_guard lock(mutex_);
    log_.clear();
    repliesSent_.clear();
}

// The caller must hold the mutex while it uses the pointer, as a move replaces the sockets. The
// result is null for an unknown port, and for any port before Start or after a failed move.
net::UdpSocket* EmulatedReceiver::SocketFor(uint16_t port)
{
    const auto it = std::ranges::find(ports_, port);
    if (it == ports_.end() || sockets_.empty()) return nullptr;
    return &sockets_[static_cast<size_t>(it - ports_.begin())];
}

// Sends at once, past the fault settings and the reply count.
bool EmulatedReceiver::SendFrom(uint16_t localPort, std::span<const uint8_t> bytes, uint32_t address, uint16_t port)
{
    if (!net::IsLoopback(address)) return false;
    std::lock_guard lock(mutex_);
    net::UdpSocket* socket = SocketFor(localPort);
    return socket && socket->SendTo(bytes.data(), bytes.size(), address, port) == static_cast<long>(bytes.size());
}

bool EmulatedReceiver::Send(std::span<const uint8_t> bytes, uint32_t address, uint16_t port)
{
    if (!net::IsLoopback(address)) return false;
    std::lock_guard lock(mutex_);
    return own_.SendTo(bytes.data(), bytes.size(), address, port) == static_cast<long>(bytes.size());
}

bool EmulatedReceiver::SendStatusReport(uint32_t address, uint16_t port)
{
    std::lock_guard lock(mutex_);
    const Bytes report = personality_->StatusReport(*this);
    return Send(report, address, port);
}

bool EmulatedReceiver::QueueStaleReply(uint16_t port, uint8_t fill)
{
    std::lock_guard lock(mutex_);
    // Searched from the back to find the latest sender on this port. The stale reply copies the
    // length of that request and is sent immediately, so it can be waiting before the next real
    // answer.
    const auto last = std::ranges::find(log_.rbegin(), log_.rend(), port, &LoggedDatagram::port);
    if (last == log_.rend()) return false;
    const Bytes stale(last->bytes.size(), fill);
    return SendFrom(port, stale, last->sender, last->senderPort);
}

// True means that the receiver listens on the port, not that it accepted or answered the datagram.
bool EmulatedReceiver::Deliver(uint16_t port, std::span<const uint8_t> bytes, uint32_t sender, uint16_t senderPort)
{
    std::lock_guard lock(mutex_);
    const auto it = std::ranges::find(ports_, port);
    if (it == ports_.end() || sockets_.empty()) return false;
    Process(static_cast<size_t>(it - ports_.begin()), bytes, sender, senderPort);
    return true;
}

void EmulatedReceiver::Serve()
{
    std::vector<const net::UdpSocket*> watched;
    while (!stop_.load()) {
        watched.clear();
        // No lock is needed to read the list here, because only this thread replaces the sockets
        // while it runs.
        for (const net::UdpSocket& socket : sockets_) watched.push_back(&socket);
        watched.push_back(&own_);
        auto wait = std::chrono::duration_cast<std::chrono::microseconds>(kTick);
        {
            std::lock_guard lock(mutex_);
            const auto now = Clock::now();
            // A reply due in 3 ms shortens the wait to 3 ms at most. An overdue one makes it
            // negative, which the clamp below turns into zero.
            for (const Delayed& reply : delayed_)
                wait = std::min(wait, std::chrono::duration_cast<std::chrono::microseconds>(reply.due - now));
        }
        const int ready = net::WaitAnyReadable(watched, std::max(wait, std::chrono::microseconds(0)));
        if (stop_.load()) break;
        if (ready >= 0) {
            // Every socket is tried, whichever one woke the loop; an empty one returns at once.
            for (size_t i = 0; i < sockets_.size() && !MovePending(); ++i) ReadSocket(i);
            // Anything left unread here would keep the socket readable and make the loop spin.
            own_.Drain();
        }
        std::lock_guard lock(mutex_);
        // The move comes before SendDue and Tick, so both already work with the new sockets.
        if (moveTo_) Move();
        const auto now = Clock::now();
        SendDue(now);
        personality_->Tick(*this, now);
    }
}

void EmulatedReceiver::ReadSocket(size_t index)
{
    // Kept between calls to avoid allocating 64 KiB each time. Reuse works because Process copies
    // the bytes into the log.
    static thread_local Bytes buffer(kLargestDatagram);
    net::UdpSocket& socket = sockets_[index];
    for (int n = 0; n < kMostPerWake && socket.WaitReadable(std::chrono::microseconds(0)) == net::WaitResult::Readable;
         ++n) {
        uint32_t sender = 0;
        uint16_t senderPort = 0;
        const long received = socket.ReceiveFrom(buffer.data(), buffer.size(), sender, senderPort);
        if (received < 0) break;
        const size_t length = std::min(static_cast<size_t>(received), buffer.size());
        Process(index, std::span<const uint8_t>(buffer.data(), length), sender, senderPort);
        if (MovePending()) return;  // nothing more is read on the old address
    }
}

void EmulatedReceiver::Process(size_t index, std::span<const uint8_t> bytes, uint32_t sender, uint16_t senderPort)
{
    std::lock_guard lock(mutex_);
    const Request request{ports_[index], sender, senderPort, bytes};
    const bool accepted = !personality_->NeedsTag(request) || personality_->Authenticate(*this, request);
    // Logged before the check below, so refused datagrams appear too. A thread in WaitForReceived
    // can proceed only once this call has released the mutex, and by then an undelayed reply has
    // been sent.
    log_.push_back(LoggedDatagram{request.port, sender, senderPort, Bytes(bytes.begin(), bytes.end()), accepted});
    logChanged_.notify_all();
    if (!accepted) return;
    std::optional<Bytes> reply = personality_->Handle(*this, request);
    // A request that moves the receiver: it listens at its new address and ports before its answer
    // leaves from where it was, so that a console that turns there at once is heard.
    if (moveTo_ && !prepared_) {
        Place place;
        // Handling the request may have changed the personality's ports, so they are asked for
        // again unless the configuration fixes them.
        place.ports = config_.ports.empty() ? personality_->Ports() : ports_;
        // The old sockets are still open during this bind. A failure is recorded in bound, so Move
        // does not try again.
        place.bound = Bind(*moveTo_, place.ports, place.sockets, place.own, nullptr);
        prepared_ = std::move(place);
    }
    if (reply) Answer(index, request, std::move(*reply));
}

// Silence takes precedence, then the dropped replies; only an answer that passes both is resized,
// duplicated and delayed.
void EmulatedReceiver::Answer(size_t index, const Request& request, Bytes reply)
{
    int copies = 1;
    std::chrono::milliseconds delay{0};
    auto slot = faults_.find(request.port);
    if (slot == faults_.end()) slot = faults_.find(kEveryPort);
    if (slot != faults_.end()) {
        const Faults& faults = slot->second.faults;
        if (faults.silent) return;
        // With dropFirst at 2, the first two answers are lost and the third goes out. Ports that
        // share the slot for every port share this count.
        if (slot->second.dropped < faults.dropFirst) {
            ++slot->second.dropped;
            return;
        }
        // A 10-byte reply with a delta of 3 gains three zero bytes; with -12 it becomes empty
        // instead of wrapping around.
        if (faults.lengthDelta != 0)
            reply.resize(static_cast<size_t>(std::max<long>(0, static_cast<long>(reply.size()) + faults.lengthDelta)));
        if (faults.duplicate) copies = 2;
        delay = faults.delay;
    }
    if (slot != faults_.end()) {
        // The lead is capped at the delay, so a decoy is never due in the past: with a delay of 50
        // ms, a lead of 20 gives 30 ms and a lead of 80 gives 0.
        const auto lead = std::min(slot->second.faults.decoyLead, delay);
        for (Decoy decoy : slot->second.faults.decoys)
            delayed_.push_back(Delayed{Clock::now() + delay - lead, index, request.sender, request.senderPort,
                                       DecoyOf(decoy, reply)});
    }
    for (int copy = 0; copy < copies; ++copy)
        delayed_.push_back(Delayed{Clock::now() + delay, index, request.sender, request.senderPort, reply});
    // Sends an undelayed reply now, while the old sockets are still in place if the request caused
    // a move.
    SendDue(Clock::now());
}

void EmulatedReceiver::SendDue(Clock::time_point now)
{
    // Stable, so replies sent in one pass keep their queue order and a decoy without lead still
    // precedes the real reply.
    auto due = std::stable_partition(delayed_.begin(), delayed_.end(), [&](const Delayed& d) { return d.due <= now; });
    for (auto it = delayed_.begin(); it != due; ++it) {
        sockets_[it->socket].SendTo(it->bytes.data(), it->bytes.size(), it->address, it->port);
        // Counted whether or not the send succeeded.
        ++repliesSent_[ports_[it->socket]];
    }
    delayed_.erase(delayed_.begin(), due);
}

}  // namespace emulator
