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

// The steady clock keeps a deadline from moving when the system time is set.
Clock::time_point After(std::chrono::milliseconds wait) { return Clock::now() + wait; }

// High byte first: 0x12, 0x34 gives 0x1234. The message must hold at least two bytes, which the
// callers check.
uint16_t FirstWord(const uint8_t* message) { return static_cast<uint16_t>(message[0] << 8 | message[1]); }

}  // namespace

// Runs one exchange as a series of tries, with the sending and the answer test supplied by the
// caller, who holds the sockets lock. length stays -1 unless the result is Answered. At worst it
// takes the number of tries times the pause plus the wait.
K700ReceiverBase::ExchangeResult K700ReceiverBase::OpcodeExchange(net::UdpSocket& socket, uint16_t code,
                                                                  std::chrono::milliseconds wait,
                                                                  std::span<uint8_t> buffer,
                                                                  const std::function<bool()>& send,
                                                                  const AnswerTest& accepts, long& length)
{
    length = -1;
    // Done once, before the first try; if it fails, nothing has been sent.
    if (!ClearTheWay(socket, code)) return ExchangeResult::GaveWay;
    const ExchangeTiming timing = Timing();
    for (int attempt = 0; attempt < timing.tries; ++attempt) {
        if (StopTrying(attempt)) return ExchangeResult::GaveWay;
        // A failed send uses up a try, but costs neither the pause nor the wait.
        if (!send()) continue;
        std::this_thread::sleep_for(timing.pause);
        // Taken after the pause, so the pause does not eat into the time for the answer.
        const Clock::time_point deadline = After(wait);
        const long received = AwaitAnswer(socket, deadline, buffer, accepts);
        if (received == kGaveWay) {
            // The message is already out and its answer may still arrive, so the opcode, deadline
            // and test are handed on before giving way.
            LeaveAnswerOnItsWay(socket, code, deadline, accepts);
            return ExchangeResult::GaveWay;
        }
        if (received >= 0) {
            length = received;
            return ExchangeResult::Answered;
        }
    }
    return ExchangeResult::NoAnswer;
}

K700ReceiverBase::ExchangeResult K700ReceiverBase::SendExchange(int channel, const uint8_t* message, int length)
{
    // Two bytes are the least that FirstWord can read. Bad arguments and a missing socket also
    // come back as NoAnswer.
    if (!message || length < 2) return ExchangeResult::NoAnswer;
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(channel);
    if (!socket) return ExchangeResult::NoAnswer;
    const uint16_t code = FirstWord(message);
    Datagram echo{};
    long echoed = -1;
    const ExchangeResult result = OpcodeExchange(
        *socket, code, Timing().replyWait, echo,
        [&] { return socket->Send(message, static_cast<size_t>(length)) == length; },
        [code](std::span<const uint8_t> datagram) { return K700Reply::Answers(datagram, code); }, echoed);
    // An echo repeats the command, key material included.
    SecureWipe(echo.data(), echo.size());
    return result;
}

K700ReceiverBase::ExchangeResult K700ReceiverBase::QueryExchange(int channel, const uint8_t* request, uint8_t* reply,
                                                                 int requestLength, int expectedLength,
                                                                 int* receivedLength)
{
    // Set first, so that every early return leaves -1 behind.
    if (receivedLength) *receivedLength = -1;
    if (!request || !reply || requestLength < 2 || expectedLength < 0 || expectedLength > kStatusBufferSize)
        return ExchangeResult::NoAnswer;
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(channel);
    if (!socket) return ExchangeResult::NoAnswer;
    const uint16_t code = FirstWord(request);
    Datagram answer{};
    long length = -1;
    const ExchangeResult result = OpcodeExchange(
        *socket, code, Timing().replyWait, answer,
        [&] { return socket->Send(request, static_cast<size_t>(requestLength)) == requestLength; },
        [code, expectedLength](std::span<const uint8_t> datagram) {
            // An expectedLength of 0 takes any size. With 40 expected, a 36-byte datagram with the
            // right opcode is not accepted as the answer.
            return K700Reply::Answers(datagram, code) &&
                   (expectedLength == 0 || datagram.size() == static_cast<size_t>(expectedLength));
        },
        length);
    if (result == ExchangeResult::Answered) {
        // reply is written only on success. The length is the received one, so with an
        // expectedLength of 0 the caller needs room for kStatusBufferSize bytes.
        std::memcpy(reply, answer.data(), static_cast<size_t>(length));
        if (receivedLength) *receivedLength = static_cast<int>(length);
    }
    // The fixed keys come back in plain.
    SecureWipe(answer.data(), answer.size());
    return result;
}

bool K700ReceiverBase::SendSigned(K700Command& command)
{
    // Signing works on the command itself, so it must come before its bytes are handed on.
    command.Sign(K700AuthContext.Get());
    return SendCommand(kCommandChannel, command.Data(), command.Size());
}

bool K700ReceiverBase::QuerySigned(K700Command& request, std::span<uint8_t> reply, int expectedLength,
                                   int* receivedLength)
{
    // An expectedLength of 64 needs 64 bytes of room; 0 needs the full status buffer size, as the
    // answer may be that long.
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
    const auto code = static_cast<uint16_t>(K700Opcode::GetStatus);
    K700Command request(code, K700Command::kPlainSize);
    Datagram report{};
    long length = -1;
    // A negative timeout becomes 0. The caller's buffer stays untouched until an answer has been
    // accepted.
    const ExchangeResult result = OpcodeExchange(
        *socket, code, std::chrono::milliseconds(std::max(0, timeoutMs)), report,
        [&] {
            // Every try is signed anew, with a nonce of its own.
            request.Sign(context);
            return socket->Send(request.Data(), static_cast<size_t>(request.Size())) == request.Size();
        },
        [](std::span<const uint8_t> datagram) { return K700Reply::Answers(datagram, K700Opcode::GetStatus); },
        length);
    if (result != ExchangeResult::Answered) return false;
    // Taken only after the exchange, so the values are not locked during the wait. The order is
    // sockets lock, then values lock.
    auto values = LockValues();
    std::memcpy(buffer, report.data(), static_cast<size_t>(length));
    // The stored length describes the receiver's own buffer, so a status read into another buffer
    // leaves it alone. Both change under one lock and stay in step.
    if (buffer == statusBuffer.data()) statusLength_ = static_cast<size_t>(length);
    return true;
}

// Sends once, with no further tries; a lost request or answer gives false.
bool K700ReceiverBase::CheckConnection(int timeoutMs)
{
    auto sockets = LockSockets();
    net::UdpSocket* socket = CommandSocket(kCommandChannel);
    if (!socket) return false;
    // Unsigned, so that the check works before a login. Its answer is no opcode's: it waits for
    // no answer left on its way.
    const auto request = DiscoveryRequest::Make().Bytes();
    if (!ClearTheWay(*socket, kNoAnswer)) return false;
    if (socket->Send(request.data(), request.size()) != static_cast<long>(request.size())) return false;
    // One deadline for the whole check: a stream of datagrams that are not the answer ends it on time.
    Datagram answer{};
    return AwaitAnswer(*socket, After(std::chrono::milliseconds(std::max(0, timeoutMs))), answer,
                       [&](std::span<const uint8_t> datagram) {
                           // The size is tested first, before any field is read from the datagram.
                           // The MAC must match the one held here, so another receiver's reply
                           // does not count.
                           return datagram.size() == kIdentifyReplySize && IsOwnIdentifyReply(datagram) &&
                                  ParamEquals(RECEIVER_MAC, IdentityFieldText(RECEIVER_MAC, datagram), false);
                       }) >= 0;
}
