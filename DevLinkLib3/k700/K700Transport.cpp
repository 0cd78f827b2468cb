// The exchanges of a K700 receiver on its command port: the signed opcodes and their echoes,
// the status request and the connection check.
#include <cstring>
#include <thread>

#include "core/CommandAuth.h"
#include "core/DiscoveryMessages.h"
#include "core/SecureWipe.h"
#include "k700/K700ReceiverBase.h"

namespace {

using Clock = std::chrono::steady_clock;
using Datagram = std::array<uint8_t, kStatusBufferSize>;

// Waits until the deadline for a datagram that `accepts` takes, dropping every other one; they do
// not extend the wait. A datagram longer than the buffer is no answer of this protocol. The length
// of the datagram taken (it is in the buffer), or -1 when the wait ended: the deadline passed, the
// socket reported an error (the receiver's port unreachable), or `wait` ended early (an exchange in
// the background that gives way).
template <class Wait, class Accepts>
long AwaitAnswer(Wait wait, net::UdpSocket& socket, Clock::time_point deadline, Datagram& buffer, Accepts accepts)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return -1;
        if (wait(socket, left) != net::WaitResult::Readable) return -1;
        const long received = socket.Receive(buffer.data(), buffer.size());
        if (received < 0) return -1;
        if (static_cast<size_t>(received) > buffer.size()) continue;
        if (accepts(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(received)))) return received;
    }
}

Clock::time_point After(std::chrono::milliseconds wait) { return Clock::now() + wait; }

uint16_t FirstWord(const uint8_t* message) { return static_cast<uint16_t>(message[0] << 8 | message[1]); }

}  // namespace

bool K700ReceiverBase::SendCommand(int channel, const uint8_t* message, int length)
{
    if (!message || length < 2) return false;
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(channel);
    if (!socket) return false;
    const ExchangeTiming timing = Timing();
    const uint16_t code = FirstWord(message);
    Datagram echo{};
    bool echoed = false;
    socket->Drain();
    for (int attempt = 0; attempt < timing.tries && !echoed && !(attempt > 0 && GivingWay()); ++attempt) {
        if (socket->Send(message, static_cast<size_t>(length)) != length) continue;
        std::this_thread::sleep_for(timing.pause);
        echoed = AwaitAnswer(Waiter(), *socket, After(timing.replyWait), echo, [&](std::span<const uint8_t> datagram) {
                     return K700Reply::Answers(datagram, code);
                 }) >= 0;
    }
    // An echo repeats the command, key material included.
    SecureWipe(echo.data(), echo.size());
    return echoed;
}

bool K700ReceiverBase::QueryCommand(int channel, const uint8_t* request, uint8_t* reply, int requestLength,
                                    int expectedLength, int* receivedLength)
{
    if (receivedLength) *receivedLength = -1;
    if (!request || !reply || requestLength < 2 || expectedLength < 0 || expectedLength > kStatusBufferSize)
        return false;
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(channel);
    if (!socket) return false;
    const ExchangeTiming timing = Timing();
    const uint16_t code = FirstWord(request);
    auto isReply = [&](std::span<const uint8_t> datagram) {
        return K700Reply::Answers(datagram, code) &&
               (expectedLength == 0 || datagram.size() == static_cast<size_t>(expectedLength));
    };
    Datagram answer{};
    long length = -1;
    socket->Drain();
    for (int attempt = 0; attempt < timing.tries && length < 0 && !(attempt > 0 && GivingWay()); ++attempt) {
        if (socket->Send(request, static_cast<size_t>(requestLength)) != requestLength) continue;
        std::this_thread::sleep_for(timing.pause);
        length = AwaitAnswer(Waiter(), *socket, After(timing.replyWait), answer, isReply);
    }
    if (length >= 0) {
        std::memcpy(reply, answer.data(), static_cast<size_t>(length));
        if (receivedLength) *receivedLength = static_cast<int>(length);
    }
    // The fixed keys come back in plain.
    SecureWipe(answer.data(), answer.size());
    return length >= 0;
}

bool K700ReceiverBase::SendSigned(K700Command& command)
{
    command.Sign(K700AuthContext.Get());
    return SendCommand(kCommandChannel, command.Data(), command.Size());
}

bool K700ReceiverBase::QuerySigned(K700Command& request, std::span<uint8_t> reply, int expectedLength,
                                   int* receivedLength)
{
    const size_t room = expectedLength > 0 ? static_cast<size_t>(expectedLength) : size_t{kStatusBufferSize};
    if (reply.size() < room) return false;
    // Signed under the sockets lock and only while they are open: a refresh that outlives the close
    // of its receiver signs nothing, so it never reads a login given to a receiver after this one.
    auto sockets = LockSockets();
    if (!CommandSocket(kCommandChannel)) return false;
    request.Sign(K700AuthContext.Get());
    return QueryCommand(kCommandChannel, request.Data(), reply.data(), request.Size(), expectedLength,
                        receivedLength);
}

bool K700ReceiverBase::ExchangeStatus(const CommandAuthContext& context, uint8_t* buffer, int timeoutMs)
{
    if (!buffer) return false;
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(kCommandChannel);
    if (!socket) return false;
    const ExchangeTiming timing = Timing();
    const auto wait = std::chrono::milliseconds(std::max(0, timeoutMs));
    K700Command request(K700Opcode::GetStatus, K700Command::kPlainSize);
    Datagram report{};
    socket->Drain();
    for (int attempt = 0; attempt < timing.tries && !(attempt > 0 && GivingWay()); ++attempt) {
        // Every try is signed anew, with a nonce of its own.
        request.Sign(context);
        if (socket->Send(request.Data(), static_cast<size_t>(request.Size())) != request.Size()) continue;
        std::this_thread::sleep_for(timing.pause);
        const long length = AwaitAnswer(Waiter(), *socket, After(wait), report, [](std::span<const uint8_t> datagram) {
            return K700Reply::Answers(datagram, K700Opcode::GetStatus);
        });
        if (length < 0) continue;
        auto values = LockValues();
        std::memcpy(buffer, report.data(), static_cast<size_t>(length));
        if (buffer == statusBuffer.data()) statusLength_ = static_cast<size_t>(length);
        return true;
    }
    return false;
}

bool K700ReceiverBase::CheckConnection(int timeoutMs)
{
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(kCommandChannel);
    if (!socket) return false;
    // Unsigned, so that the check works before a login.
    const auto request = DiscoveryRequest::Make().Bytes();
    socket->Drain();
    if (socket->Send(request.data(), request.size()) != static_cast<long>(request.size())) return false;
    // One deadline for the whole check: a stream of datagrams that are not the answer ends it on time.
    Datagram answer{};
    return AwaitAnswer(Waiter(), *socket, After(std::chrono::milliseconds(std::max(0, timeoutMs))), answer,
                       [&](std::span<const uint8_t> datagram) {
                           return datagram.size() == kIdentifyReplySize && IsOwnIdentifyReply(datagram) &&
                                  ParamEquals(RECEIVER_MAC, IdentityFieldText(RECEIVER_MAC, datagram), false);
                       }) >= 0;
}
