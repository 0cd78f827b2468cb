// Sockets, the command exchanges and the status path of a receiver.
#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "core/CommandAuth.h"
#include "core/DiscoveryMessages.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverFactory.h"
#include "core/SecureWipe.h"

namespace {

// Index of the command socket that status requests go out on. A receiver whose command ports do
// not reach this index, or whose port there is 0, gets a null socket from CommandSocket, and its
// status requests fail without sending.
constexpr int kStatusChannel = 8;

using Clock = std::chrono::steady_clock;

}  // namespace

void ReceiverDevice::SetTiming(const ExchangeTiming& timing)
{
    auto lock = LockValues();
    timing_ = timing;
}

// Returns a copy, so an exchange that fetches it once keeps the same tries and pauses to its end
// even if SetTiming runs meanwhile.
ExchangeTiming ReceiverDevice::Timing() const
{
    auto lock = LockValues();
    return timing_;
}

namespace {

// The receiver this thread works for in the background (BackgroundExchanges), if any, and what
// stops that work.
thread_local const ReceiverDevice* backgroundOf = nullptr;
// May be null: the work can then still give way to other threads, but no flag stops it.
thread_local const std::atomic<bool>* backgroundStopped = nullptr;

}  // namespace

// Saves the thread's previous pair so that scopes can nest, which requires them to end on the same
// thread in reverse order. Only the pointer to the flag is kept, so the flag must outlive the
// scope.
ReceiverDevice::BackgroundExchanges::BackgroundExchanges(const ReceiverDevice& receiver,
                                                         const std::atomic<bool>* stopped)
    : previousReceiver_(backgroundOf), previousStopped_(backgroundStopped)
{
    backgroundOf = &receiver;
    backgroundStopped = stopped;
}

ReceiverDevice::BackgroundExchanges::~BackgroundExchanges()
{
    backgroundOf = previousReceiver_;
    backgroundStopped = previousStopped_;
}

// Background is relative to one receiver: a thread polling receiver A counts as foreground when it
// uses receiver B.
bool ReceiverDevice::InBackground() const { return backgroundOf == this; }

// Takes the sockets with priority for foreground threads. A background thread gets them only when
// no foreground thread waits, while a foreground thread announces itself and wakes a background
// wait that holds them.
ReceiverDevice::SocketsLock::SocketsLock(const ReceiverDevice& receiver) : receiver_(receiver)
{
    const ReceiverDevice& r = receiver_;
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread ever stores its own id here, so a match proves that it already holds the
    // mutex. A nested lock must skip the queue below: a background holder waiting for foreground
    // waiters to finish would block them forever.
    if (r.socketsOwner_.load() == self) {
        r.socketsMutex_.lock();
        ++r.socketsDepth_;
        return;
    }
    if (r.InBackground()) {
        for (;;) {
            // The notification comes only when the count reaches 0. With two waiters, the step
            // from 2 to 1 wakes nobody and the step to 0 ends the wait; the value is then read
            // again because a new waiter may have arrived.
            for (int waiting = r.foregroundWaiters_.load(); waiting > 0; waiting = r.foregroundWaiters_.load())
                r.foregroundWaiters_.wait(waiting);
            r.socketsMutex_.lock();
            // Lowered before the waiters are counted: one that comes later raises it again.
            r.socketsWanted_.Clear();
            if (r.foregroundWaiters_.load() == 0) break;
            // Another thread came first: it goes first.
            r.socketsMutex_.unlock();
        }
    } else {
        // Counted before the signal is raised, to match the background side, which clears the
        // signal before it counts. Either the background thread sees this waiter in the count, or
        // the raise comes after the clear and ends its next wait.
        ++r.foregroundWaiters_;
        r.socketsWanted_.Raise();  // ends a background wait that holds the sockets
        r.socketsMutex_.lock();
        // The count drops only once the mutex is held, so a background thread released here still
        // has to wait on the mutex until this lock ends.
        if (--r.foregroundWaiters_ == 0) r.foregroundWaiters_.notify_all();
    }
    r.socketsOwner_.store(self);
    r.socketsDepth_ = 1;
}

ReceiverDevice::SocketsLock::~SocketsLock()
{
    // The owner is reset before the mutex is released; done afterwards, it could erase the id that
    // the next holder has just stored.
    if (--receiver_.socketsDepth_ == 0) receiver_.socketsOwner_.store(std::thread::id());
    receiver_.socketsMutex_.unlock();
}

// Foreground work is never stopped here. Background work ends at once when its stop flag is set,
// but yields to waiters only from the second attempt on, so each exchange can send at least once
// and polling still progresses under steady foreground use.
bool ReceiverDevice::StopTrying(int attempt) const
{
    if (!InBackground()) return false;
    return (backgroundStopped && backgroundStopped->load()) || (attempt > 0 && foregroundWaiters_.load() > 0);
}

// Only a background wait listens to socketsWanted_ and can end as Woken; a foreground wait runs
// until data, an error or its timeout.
net::WaitResult ReceiverDevice::AwaitReadable(const net::UdpSocket& socket, std::chrono::microseconds timeout) const
{
    return InBackground() ? socket.WaitReadable(timeout, socketsWanted_) : socket.WaitReadable(timeout);
}

// kAnyAnswer matches every kind except kNoAnswer, which matches nothing, not even itself.
bool ReceiverDevice::SameKind(int noted, int kind)
{
    if (noted == kNoAnswer || kind == kNoAnswer) return false;
    return noted == kind || noted == kAnyAnswer || kind == kAnyAnswer;
}

// Records a request whose answer may still arrive after its exchange gave way. The entry holds the
// socket's address, so it must be gone before the sockets are destroyed, and the test runs later,
// so what it captures must outlive the exchange.
void ReceiverDevice::LeaveAnswerOnItsWay(const net::UdpSocket& socket, int kind, Clock::time_point waitEnd,
                                         AnswerTest answers)
{
    answersOnTheirWay_.push_back({&socket, kind, waitEnd, std::move(answers)});
}

void ReceiverDevice::AnswerCame(const net::UdpSocket& socket, std::span<const uint8_t> datagram)
{
    // One datagram settles at most one entry, the oldest that accepts it; two identical requests
    // therefore need two answers before the way is clear.
    const auto came = std::find_if(answersOnTheirWay_.begin(), answersOnTheirWay_.end(),
                                   [&](const AnswerOnItsWay& a) { return a.socket == &socket && a.answers(datagram); });
    if (came == answersOnTheirWay_.end()) return;
    answersOnTheirWay_.erase(came);
    NoteAnswer(socket);
}

// Keeps a single time per socket, the latest answer, from which ClearTheWay measures the copy
// window.
void ReceiverDevice::NoteAnswer(const net::UdpSocket& socket)
{
    const auto now = Clock::now();
    for (auto& [on, at] : lastAnswers_)
        if (on == &socket) {
            at = now;
            return;
        }
    lastAnswers_.emplace_back(&socket, now);
}

// Makes sure that a late answer to an earlier request is not taken for the answer to the next one.
// It drops what is queued, then waits until no matching answer is outstanding and the copy window
// has passed. False means that the caller must give way and send nothing.
bool ReceiverDevice::ClearTheWay(net::UdpSocket& socket, int kind)
{
    if (StopTrying(0)) return false;
    std::array<uint8_t, kStatusBufferSize> datagram{};
    const auto drop = [&](std::span<const uint8_t> bytes, size_t length) {
        // No answer is longer than a status datagram.
        if (length <= bytes.size()) AnswerCame(socket, bytes.first(length));
    };
    socket.Drain(datagram, drop);
    const ExchangeTiming timing = Timing();
    bool clear = true;
    for (bool waiting = true; waiting;) {
        const auto now = Clock::now();
        // Expired entries go first, so every entry used below ends in the future and the loop
        // cannot wait on an answer that is overdue.
        std::erase_if(answersOnTheirWay_, [now](const AnswerOnItsWay& a) { return a.waitEnd <= now; });
        std::optional<Clock::time_point> until;
        // Waits for the latest matching end. With answers due within 40 ms and 90 ms the wait is
        // up to 90 ms, and each datagram that arrives makes the loop work it out again from the
        // entries left.
        for (const AnswerOnItsWay& a : answersOnTheirWay_)
            if (a.socket == &socket && SameKind(a.kind, kind)) until = std::max(until.value_or(a.waitEnd), a.waitEnd);
        const bool onItsWay = until.has_value();
        if (!onItsWay) {
            // A copy of the last answer on the socket that the link brings right behind it goes too.
            const auto last = std::find_if(lastAnswers_.begin(), lastAnswers_.end(),
                                           [&socket](const auto& answer) { return answer.first == &socket; });
            // With a copy window of 5 ms and an answer noted 2 ms ago, 3 ms remain to wait. A copy
            // that matches no entry is dropped without being noted, so it does not extend the
            // window.
            if (last == lastAnswers_.end() || now >= last->second + timing.copyWindow) break;
            until = last->second + timing.copyWindow;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(*until - now);
        // The wait for an answer on its way gives way as a try's does; the short one for a copy is over
        // before another thread would have the sockets from a try.
        switch (onItsWay ? AwaitReadable(socket, left) : socket.WaitReadable(left)) {
        case net::WaitResult::Readable: {
            const long received = socket.Receive(datagram.data(), datagram.size());
            if (received >= 0) drop(datagram, static_cast<size_t>(received));
            break;
        }
        case net::WaitResult::Woken:
            // The entries stay in the list, so the next exchange on this socket still waits for
            // those answers.
            clear = false;
            waiting = false;
            break;
        case net::WaitResult::Error:
            // The receiver's port is unreachable: no answer left on its way comes.
            std::erase_if(answersOnTheirWay_, [&socket](const AnswerOnItsWay& a) { return a.socket == &socket; });
            break;
        default:
            break;  // the wait has ended: the answer is dropped from the list above
        }
    }
    // What was dropped may repeat a command's key material.
    SecureWipe(datagram.data(), datagram.size());
    return clear;
}

bool ReceiverDevice::SocketsOpen() const
{
    auto lock = LockSockets();
    return statusSocket.IsOpen() || std::any_of(commandSockets.begin(), commandSockets.end(),
                                                [](const net::UdpSocket& s) { return s.IsOpen(); });
}

// Returns null for a channel out of range or one left closed because its port is 0. The pointer is
// good only while the sockets lock is held, since reopening or closing empties the vector.
net::UdpSocket* ReceiverDevice::CommandSocket(int channel)
{
    if (channel < 0 || static_cast<size_t>(channel) >= commandSockets.size()) return nullptr;
    net::UdpSocket* socket = &commandSockets[static_cast<size_t>(channel)];
    return socket->IsOpen() ? socket : nullptr;
}

bool ReceiverDevice::OpenDevice(int timeoutMs, int& error, bool statusOnly)
{
    return OpenSockets(timeoutMs, error, false, statusOnly);
}

// Closes everything and opens it anew, with the pending parameters if usePending is set. The error
// is 1 when a socket cannot be created, 3 when an address is refused or a bind or connect fails,
// and 0 on success.
bool ReceiverDevice::OpenSockets(int timeoutMs, int& error, bool usePending, bool statusOnly)
{
    auto sockets = LockSockets();
    // A negative count would turn into a huge size in the resize below.
    const int channels = std::max(0, GetCommandPortCount());
    CloseDevice();

    // A receiver address that is not four numbers 0-255 opens nothing: nothing may go to
    // 0.0.0.0 or the broadcast address by accident.
    std::optional<uint32_t> address;
    bool anyPort = false;
    // The address is needed only if some command channel has a port, so a status-only open works
    // without a valid receiver address.
    for (int channel = 0; channel < channels && !statusOnly; ++channel) anyPort |= GetCommandPort(channel, usePending) != 0;
    if (anyPort) {
        std::string text;
        {
            auto values = LockValues();
            text = GetParam(RECEIVER_IP, usePending)->Text();
        }
        address = net::ParseIPv4(text);
        if (!address || *address == net::kAnyAddress || *address == net::kBroadcastAddress) {
            error = 3;
            return false;
        }
    }

    if (HasParam(BROADCAST_STATUS_PORT)) {
        uint16_t port;
        {
            auto values = LockValues();
            // The cast restores ports above 32767 that a signed short holds as negative: -25536
            // becomes 40000.
            port = static_cast<uint16_t>(GetParam(BROADCAST_STATUS_PORT, usePending)->AsShort());
        }
        if (!statusSocket.Open()) {
            error = 1;
            return false;
        }
        // Set before Bind, because address reuse has no effect on a bind already made.
        statusSocket.SetReuseAddress(true);
        if (!statusSocket.Bind(statusBindAddress_, port)) {
            statusSocket.Close();
            error = 3;
            return false;
        }
    }

    commandSockets.clear();
    // Sized for all channels even when only status is opened, so that the index equals the channel
    // number and unused channels are closed sockets.
    commandSockets.resize(static_cast<size_t>(channels));
    for (int channel = 0; channel < channels && !statusOnly; ++channel) {
        const uint16_t port = GetCommandPort(channel, usePending);
        if (port == 0) continue;
        net::UdpSocket& socket = commandSockets[static_cast<size_t>(channel)];
        if (!socket.Open()) {
            commandSockets.clear();
            commandSockets.resize(static_cast<size_t>(channels));
            error = 1;
            return false;
        }
        socket.SetReuseAddress(true);
        // Connecting a UDP socket makes the system deliver only datagrams from this address and
        // port, and lets an unreachable port show up as a socket error.
        if (!socket.Connect(*address, port)) {
            commandSockets.clear();
            commandSockets.resize(static_cast<size_t>(channels));
            error = 3;
            return false;
        }
    }

    if (HasParam(BROADCAST_STATUS_PORT)) {
        // This first poll does not affect the result: the sockets count as open even if no status
        // comes. If it brings nothing, a request with the caller's timeout follows, except in a
        // status-only open, which has no command sockets.
        const bool polled = requestsStatus ? RequestStatus(statusBuffer.data(),
                                                           static_cast<int>(Timing().statusRequestWait.count()))
                                           : ListenForStatus();
        if (polled)
            DecodeStatus();
        else if (!statusOnly && RequestStatus(statusBuffer.data(), timeoutMs))
            DecodeStatus();
    }
    error = 0;
    return true;
}

// The lists of outstanding and last answers go with the sockets, as their entries point to them; a
// new socket at the same address would otherwise inherit old entries.
void ReceiverDevice::CloseDevice()
{
    auto sockets = LockSockets();
    statusSocket.Close();
    commandSockets.clear();
    answersOnTheirWay_.clear();
    lastAnswers_.clear();
}

// Returns the length of the first datagram the test accepts, kGaveWay when another thread wants
// the sockets, or -1 on timeout or error. The deadline is absolute, so unrelated datagrams do not
// prolong the wait.
long ReceiverDevice::AwaitAnswer(net::UdpSocket& socket, Clock::time_point deadline, std::span<uint8_t> buffer,
                                 const AnswerTest& answers, long* lastLength)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return -1;
        const net::WaitResult result = AwaitReadable(socket, left);
        if (result == net::WaitResult::Woken) return kGaveWay;
        if (result != net::WaitResult::Readable) return -1;
        const long received = socket.Receive(buffer.data(), buffer.size());
        if (received < 0) return -1;
        // Noted before any test, so the caller learns the length even of a datagram that was not
        // accepted.
        if (lastLength) *lastLength = received;
        if (static_cast<size_t>(received) > buffer.size()) continue;  // longer than any answer
        const auto datagram = std::span<const uint8_t>(buffer.data(), static_cast<size_t>(received));
        if (answers(datagram)) {
            NoteAnswer(socket);
            return received;
        }
        // Not the answer wanted here, but it may settle an earlier exchange that gave way.
        AnswerCame(socket, datagram);
    }
}

// Sends the request up to timing.tries times until an answer passes the test. The caller must hold
// the sockets lock throughout, because the socket reference and the answer lists depend on it.
ReceiverDevice::ExchangeResult ReceiverDevice::TryExchange(net::UdpSocket& socket, std::span<const uint8_t> request,
                                                           std::span<uint8_t> buffer, std::chrono::milliseconds wait,
                                                           const AnswerTest& answers, long* received)
{
    if (received) *received = -1;
    if (!ClearTheWay(socket, kAnyAnswer)) return ExchangeResult::GaveWay;
    const ExchangeTiming timing = Timing();
    const long length = static_cast<long>(request.size());
    std::array<uint8_t, kStatusBufferSize> datagram{};
    long last = -1;
    ExchangeResult result = ExchangeResult::NoAnswer;
    for (int attempt = 0; attempt < timing.tries && result == ExchangeResult::NoAnswer; ++attempt) {
        if (StopTrying(attempt)) {
            result = ExchangeResult::GaveWay;
            break;
        }
        // An incomplete send uses up a try but skips the pause and the wait, as no answer can be
        // expected.
        if (socket.Send(request.data(), request.size()) != length) continue;
        std::this_thread::sleep_for(timing.pause);
        // The wait starts after the pause, so a try with a 50 ms pause and a 200 ms wait can take
        // 250 ms.
        const auto waitEnd = Clock::now() + wait;
        const long got = AwaitAnswer(socket, waitEnd, datagram, answers, &last);
        if (got == kGaveWay) {
            // The request is already out, so its answer is left on record for the next exchange. A
            // try that ran its full wait leaves no entry, since its time is over.
            LeaveAnswerOnItsWay(socket, kAnyAnswer, waitEnd, answers);
            result = ExchangeResult::GaveWay;
        } else if (got >= 0) {
            result = ExchangeResult::Answered;
        }
    }
    // Copies the last datagram even if it was not accepted, cut to the caller's buffer; an empty
    // buffer receives nothing. On NoAnswer the contents are therefore not a valid reply.
    if (last >= 0) {
        std::copy_n(datagram.begin(), std::min({static_cast<size_t>(last), datagram.size(), buffer.size()}),
                    buffer.begin());
    }
    if (received) *received = last;
    // An echo repeats the command, key material included.
    SecureWipe(datagram.data(), datagram.size());
    return result;
}

// The receiver confirms a command with a datagram of the same length, and only that length is
// compared. The empty buffer means that the echo is not handed to the caller.
ReceiverDevice::ExchangeResult ReceiverDevice::SendExchange(int channel, const uint8_t* message, int length)
{
    if (!message || length <= 0) return ExchangeResult::NoAnswer;
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(channel);
    if (!socket) return ExchangeResult::NoAnswer;
    const auto size = static_cast<size_t>(length);
    return TryExchange(*socket, std::span(message, size), {}, Timing().replyWait,
                       [size](std::span<const uint8_t> datagram) { return datagram.size() == size; });
}

// An expectedLength of 0 accepts any reply that fits, so reply must then hold kStatusBufferSize
// bytes. With 12 expected, an 11-byte datagram gives NoAnswer, yet receivedLength reports 11.
ReceiverDevice::ExchangeResult ReceiverDevice::QueryExchange(int channel, const uint8_t* request, uint8_t* reply,
                                                             int requestLength, int expectedLength,
                                                             int* receivedLength)
{
    if (receivedLength) *receivedLength = -1;
    if (!request || !reply || requestLength <= 0 || expectedLength < 0 || expectedLength > kStatusBufferSize)
        return ExchangeResult::NoAnswer;
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(channel);
    if (!socket) return ExchangeResult::NoAnswer;
    const auto limit = static_cast<size_t>(expectedLength > 0 ? expectedLength : kStatusBufferSize);
    long received = -1;
    const ExchangeResult result = TryExchange(
        *socket, std::span(request, static_cast<size_t>(requestLength)), std::span(reply, limit), Timing().replyWait,
        [limit, expectedLength](std::span<const uint8_t> datagram) {
            return datagram.size() <= limit && (expectedLength == 0 || datagram.size() == limit);
        },
        &received);
    if (receivedLength) *receivedLength = static_cast<int>(received);
    return result;
}

bool ReceiverDevice::ExchangeStatusRequest(uint8_t* buffer, int timeoutMs, int reportLength, int macOffset,
                                           uint8_t typeCode)
{
    // Byte 32 holds the type code, so a report needs at least 33 bytes. The six MAC bytes must fit
    // too: in a 100-byte report an offset of 94 passes and 95 is refused.
    if (!buffer || reportLength <= 32 || reportLength > kStatusBufferSize) return false;
    if (macOffset < 0 || macOffset + 6 > reportLength) return false;
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(kStatusChannel);
    if (!socket) return false;
    std::array<uint8_t, kStatusBufferSize> report{};
    const auto length = static_cast<size_t>(reportLength);
    const auto mac = static_cast<size_t>(macOffset);
    const ExchangeResult result = TryExchange(
        *socket, StatusRequestBytes, report, std::chrono::milliseconds(std::max(0, timeoutMs)),
        [this, length, mac, typeCode](std::span<const uint8_t> datagram) {
            // The length is tested first, which keeps the reads of byte 32 and of the MAC within
            // the datagram.
            if (datagram.size() != length || datagram[32] != typeCode) return false;
            return ParamEquals(RECEIVER_MAC, MacAddressText(datagram.subspan(mac).first<6>()), false);
        });
    if (result != ExchangeResult::Answered) return false;
    // The caller's buffer is written only after a matching report, so a failed request keeps the
    // previous one. The values lock is taken inside the sockets lock here, as elsewhere; the
    // reverse order could deadlock.
    auto values = LockValues();
    std::memcpy(buffer, report.data(), length);
    if (buffer == statusBuffer.data()) statusLength = length;
    return true;
}

// Works on a socket of its own and leaves the shared ones alone, so it needs no sockets lock. The
// shared context is cleared first and set only after an answer, so every failure leaves it empty.
bool ReceiverDevice::ExchangeLoginCheck(SharedAuthContext& sharedContext, const std::string& password,
                                        int messageLength, uint16_t port)
{
    sharedContext.Clear();
    if (messageLength < static_cast<int>(2 + kCommandTrailerSize)) return false;
    std::string macText;
    std::string addressText;
    {
        auto values = LockValues();
        macText = GetParam(RECEIVER_MAC, false)->Text();
        addressText = GetParam(RECEIVER_IP, false)->Text();
    }
    CommandAuthContext context;
    const std::optional<uint32_t> address = net::ParseIPv4(addressText);
    if (!SetContextMac(context, macText) || !address || *address == net::kAnyAddress ||
        *address == net::kBroadcastAddress)
        return false;
    SetContextPassword(context, password);

    std::vector<uint8_t> message(static_cast<size_t>(messageLength), 0);
    message[1] = 1;  // read
    // Signed last, since the read flag must already be in the bytes that are signed.
    SignCommandMessage(context, message.data(), message.size());

    bool answered = false;
    net::UdpSocket socket;
    if (socket.Open() && socket.Connect(*address, port)) {
        const ExchangeTiming timing = Timing();
        std::vector<uint8_t> answer(message.size());
        for (int attempt = 0; attempt < timing.tries && !answered; ++attempt) {
            if (socket.Send(message.data(), message.size()) != messageLength) continue;
            std::this_thread::sleep_for(timing.pause);
            if (socket.WaitReadable(timing.replyWait) != net::WaitResult::Readable) continue;
            answered = socket.Receive(answer.data(), answer.size()) == messageLength;
        }
        // The answer of a content read may carry what the operator configured.
        SecureWipe(answer.data(), answer.size());
    }
    socket.Close();
    SecureWipe(message.data(), message.size());

    if (answered) sharedContext.Set(context);
    return answered;
}

// If the receiver still answers on the current sockets, they are reopened only for a changed
// status port. Otherwise they are reopened with the pending parameters, and success needs a
// working connection there as well.
bool ReceiverDevice::FollowNetworkChange(int timeoutMs)
{
    auto sockets = LockSockets();
    int error = 0;
    if (CheckConnection(timeoutMs)) {
        bool statusPortChanged = false;
        if (HasParam(BROADCAST_STATUS_PORT)) {
            auto values = LockValues();
            statusPortChanged = GetParam(BROADCAST_STATUS_PORT, true)->AsShort() !=
                                GetParam(BROADCAST_STATUS_PORT, false)->AsShort();
        }
        return !statusPortChanged || OpenSockets(timeoutMs, error, true);
    }
    return OpenSockets(timeoutMs, error, true) && CheckConnection(timeoutMs);
}

// Only fills statusBuffer; the fields change when DecodeStatus is called.
bool ReceiverDevice::PollStatus()
{
    // The poll works in the background: it gives way to any other thread that asks for the sockets.
    const BackgroundExchanges background(*this);
    const ExchangeTiming timing = Timing();
    if (requestsStatus) return RequestStatus(statusBuffer.data(), static_cast<int>(timing.statusRequestWait.count()));
    return ListenForStatus();
}

bool ReceiverDevice::ListenForStatus()
{
    const ExchangeTiming timing = Timing();
    {
        auto sockets = LockSockets();
        if (!statusSocket.IsOpen()) return false;
        // Discards reports queued before this call, so the one accepted is from now on.
        statusSocket.Drain();
    }
    std::array<uint8_t, kStatusBufferSize> datagram{};
    const auto deadline = Clock::now() + timing.statusWindow;
    while (Clock::now() < deadline) {
        // In the background, taken only once no other thread waits for the sockets.
        auto sockets = LockSockets();
        // Another thread may have closed the sockets between two rounds.
        if (!statusSocket.IsOpen()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        const net::WaitResult result = AwaitReadable(statusSocket, left);
        // Another thread asks for the sockets: step aside, then listen on.
        if (result == net::WaitResult::Woken) continue;
        if (result != net::WaitResult::Readable) return false;
        uint32_t sender = 0;
        uint16_t senderPort = 0;
        const long received = statusSocket.ReceiveFrom(datagram.data(), datagram.size(), sender, senderPort);
        // A datagram longer than the buffer is no report; it must not pass for a cut-off one.
        if (received <= 0 || static_cast<size_t>(received) > datagram.size()) continue;
        const size_t length = static_cast<size_t>(received);
        // Datagrams from other senders can reach this port too; they are skipped and listening
        // goes on until the deadline.
        if (!CheckReplySender(net::FormatIPv4(sender), std::span<const uint8_t>(datagram.data(), length))) continue;
        auto values = LockValues();
        std::memcpy(statusBuffer.data(), datagram.data(), length);
        statusLength = length;
        return true;
    }
    return false;
}

// Accepts a packet only if sender address, type code and MAC all match. The pending address can
// count as well, for a receiver that has already moved to its new address.
bool ReceiverDevice::IsOwnDatagram(const std::string& senderIp, std::span<const uint8_t> packet, int typeCode,
                                   bool pendingAddressToo)
{
    if (packet.size() <= 32) return false;
    auto lock = LockValues();
    const ParamValue* current = GetParam(RECEIVER_IP, false);
    const ParamValue* pending = GetParam(RECEIVER_IP, true);
    const bool fromReceiver = (current->IsValid() && current->Text() == senderIp) ||
                              (pendingAddressToo && pending->IsValid() && pending->Text() == senderIp);
    if (!fromReceiver || packet[32] != typeCode) return false;
    const ParamValue* mac = GetParam(RECEIVER_MAC, false);
    const std::string reported = IdentityFieldText(RECEIVER_MAC, packet);
    return mac->IsValid() && !reported.empty() && reported == mac->Text();
}

bool ReceiverDevice::AcceptStatusPacket(const std::string& senderIp, std::span<const uint8_t> packet)
{
    if (!CheckReplySender(senderIp, packet)) return false;
    auto values = LockValues();
    // A longer packet is cut to the buffer, and statusLength tells how many bytes are valid.
    statusLength = std::min(packet.size(), statusBuffer.size());
    std::memcpy(statusBuffer.data(), packet.data(), statusLength);
    return true;
}

size_t ReceiverDevice::StatusLength() const
{
    auto values = LockValues();
    return statusLength;
}

bool ReceiverDevice::DecodeStatus()
{
    bool readCamInfo = false;
    {
        auto values = LockValues();
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
            if (!HasParam(id)) continue;
            const std::string text = StatusFieldText(id, statusBuffer.data(), 0);
            ParamValue* current = CurrentValue(id);
            // An empty field leaves the old value in place, so a report that lacks a field does
            // not erase it.
            if (!text.empty() && current) current->Set(text);
        }
        if (HasParam(CA_PROGRAM_STATUS)) {
            // Read after the loop above, which may just have updated the row count from the same
            // report.
            const int rows = GetParam(SIZE_CA_PROGRAM_LIST, false)->AsShort();
            for (int row = 0; row < rows; ++row)
                SetTableValue(CA_PROGRAM_STATUS, row, StatusFieldText(CA_PROGRAM_STATUS, statusBuffer.data(), row));
        }
        if (HasParam(MMI_FLAG))
            readCamInfo = !GetParam(CAM_MANUFACTURER, false)->IsValid() && GetParam(CAM_STATUS, false)->AsShort() >= 3;
    }
    // Called with the values lock released: the sockets lock comes before the values lock, so
    // nothing that may use the sockets should run under it.
    if (readCamInfo) ReadCamInfo();
    if (HasParam(MMI_FLAG)) {
        auto values = LockValues();
        // Marks the module's names invalid once its status falls below 3, so they are read again
        // later: status 3 reads them, 2 invalidates them, and the next 3 reads them anew.
        if (GetParam(CAM_MANUFACTURER, false)->IsValid() && GetParam(CAM_STATUS, false)->AsShort() < 3) {
            if (ParamValue* value = CurrentValue(CAM_MANUFACTURER)) value->SetValid(false);
            if (ParamValue* value = CurrentValue(CAM_PRODUCT_NAME)) value->SetValid(false);
        }
    }
    return true;
}
