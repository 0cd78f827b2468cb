/*
 * Emulates a receiver's bootloader wrapped around an optional application personality, so that
 * download tests can run against real sockets. A start datagram or an accepted reboot switches
 * from the application to the loader, and an end message switches back. While the loader runs,
 * Handle sends requests to the chunk, query and end ports or to the command port, and Tick
 * broadcasts nothing but timed announcements to one configured address. Both transfer protocols
 * meet in Transferred, which builds the received image and tracks session and sequence. What
 * happened is kept in log_ for the tests, while options_ scripts versions, reply codes and stray
 * datagrams.
 */
#include "tests/emulator/BootloaderPersonality.h"

#include <algorithm>

#include "core/ProtocolSettings.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/SignedCommandHandling.h"
#include "tests/emulator/SignedFamilyTables.h"

namespace emulator {
namespace {

constexpr uint16_t kRebootPort = 39321;
// Codes returned for a chunk or packet. 8000 lets the transfer continue; the others refuse the
// data.
constexpr uint16_t kGoOn = 8000;
constexpr uint16_t kSessionError = 8002;
constexpr uint16_t kChecksumError = 8003;
constexpr uint16_t kFileSizeError = 8005;
// First words of the command port's messages. kDownloadEndWord below belongs to the end port
// instead, where it is the whole message.
constexpr uint16_t kInfoWord = 2;
constexpr uint16_t kEnd2Word = 3;
constexpr uint16_t kPacketWord = 6;
constexpr uint16_t kDownloadEndWord = 6488;
constexpr size_t kStartSize = 26;
constexpr size_t kQuerySize = 16;
constexpr size_t kClaimSize = 6;
constexpr size_t kChunkHeader = 6;
constexpr size_t kChunkMost = 1024;
// A packet has a fixed size: 10 header bytes, 1200 of data and 2 of CRC. kPacketWords counts what
// follows the first two words: (1212 - 4) / 2 = 604.
constexpr size_t kPacketSize = 1212;
constexpr size_t kPacketHeader = 10;
constexpr size_t kPartMost = 1200;
constexpr size_t kPacketWords = 604;
constexpr size_t kQueryReplySize = 42;
constexpr size_t kAnnouncementSize = 128;
constexpr size_t kInfoReplySize = 200;
constexpr size_t kPacketReplySize = 8;

// CRC-16/CCITT-FALSE, as the loader checks it.
uint16_t Crc(std::span<const uint8_t> bytes)
{
    // Starts from all ones, takes the bits from the highest down and applies no final inversion;
    // empty input therefore gives 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes)
        for (int bit = 7; bit >= 0; --bit) {
            // The register's top bit must be read before the shift drops it. For a first byte of
            // 0x00 it is 1, so 0xFFFF becomes 0xFFFE and, after the XOR, 0xEFDF.
            const bool top = ((crc >> 15) ^ (byte >> bit)) & 1;
            crc = static_cast<uint16_t>(crc << 1);
            if (top) crc ^= 0x1021;
        }
    return crc;
}

// The text into its field, cut at the field's end.
void PutText(Bytes& bytes, size_t offset, size_t size, const std::string& text)
{
    // A shorter text ends at the zeros already in the buffer, but one that fills its field has no
    // terminator. The caller must make sure that the field lies inside the buffer.
    std::copy_n(text.begin(), std::min(text.size(), size), bytes.begin() + static_cast<long>(offset));
}

// Two words and their CRC, as the command port's short messages are.
bool IsShortCommand(std::span<const uint8_t> bytes, uint16_t word)
{
    // The length is tested first, so the reads behind it stay within the six bytes.
    return bytes.size() == 6 && Get16(bytes, 0) == word && Get16(bytes, 2) == 1 && Get16(bytes, 4) == Crc(bytes.first(4));
}

Bytes CodeReply(uint16_t code)
{
    Bytes reply(2, 0);
    Put16(reply, 0, code);
    return reply;
}

Bytes PacketReply(uint16_t code)
{
    // Eight bytes: the command word at 0, the code at 4, the rest zero.
    Bytes reply(kPacketReplySize, 0);
    Put16(reply, 0, kPacketWord);
    Put16(reply, 4, code);
    return reply;
}

}  // namespace

BootloaderPersonality::BootloaderPersonality(std::unique_ptr<Personality> application, BootloaderOptions options)
    : application_(std::move(application)), options_(std::move(options))
{
    // Tests the member, since the parameter has been moved from. Without an application the loader
    // is the only mode, an invariant that Leave keeps and Handle relies on.
    if (options_.startInLoader || !application_) EnterLoader();
}

// Each entry gets a fresh announcement budget, with the first one due at the next Tick. The image
// and session in log_ stay until a transfer starts at sequence 0.
void BootloaderPersonality::EnterLoader()
{
    inLoader_ = true;
    ++log_.entries;
    announcedThisEntry_ = 0;
    nextAnnouncement_ = std::chrono::steady_clock::now();
}

// With no application to return to, the loader restarts at once, which counts as another entry and
// announces again.
void BootloaderPersonality::Leave()
{
    ++log_.ends;
    if (application_)
        inLoader_ = false;
    else
        EnterLoader();
}

std::vector<uint16_t> BootloaderPersonality::Ports() const
{
    std::vector<uint16_t> ports = application_ ? application_->Ports() : std::vector<uint16_t>();
    // The loader's command port may also be the application's, so a port already listed is
    // skipped. Zero means that there is no command port.
    for (uint16_t port : {kLoaderStartPort, kLoaderQueryPort, kLoaderAnnouncementPort, kLoaderChunkPort, kLoaderEndPort,
                          options_.commandPort})
        if (port != 0 && std::ranges::find(ports, port) == ports.end()) ports.push_back(port);
    return ports;
}

bool BootloaderPersonality::IsLoaderPort(uint16_t port) const
{
    // The test for zero keeps an unset command port from matching port 0.
    return port == kLoaderStartPort || port == kLoaderQueryPort || port == kLoaderAnnouncementPort ||
           port == kLoaderChunkPort || port == kLoaderEndPort || (port != 0 && port == options_.commandPort);
}

Bytes BootloaderPersonality::StatusReport(const EmulatedReceiver& receiver) const
{
    return application_ ? application_->StatusReport(receiver) : Bytes();
}

bool BootloaderPersonality::NeedsTag(const Request& request) const
{
    // The loader's messages are not signed; the application's are its own affair.
    if (inLoader_ || request.port == kLoaderStartPort || !application_) return false;
    return application_->NeedsTag(request);
}

bool BootloaderPersonality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    return application_ && application_->Authenticate(receiver, request);
}

std::optional<Bytes> BootloaderPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    // Comes before the mode test because the start datagram is what pulls a running application
    // into the loader.
    if (request.port == kLoaderStartPort) return Start(receiver, request);
    // Past this line application_ is not null: without an application, inLoader_ stays true.
    if (inLoader_) return HandleLoader(receiver, request);
    // The application's ports, except those that only the loader serves.
    const std::vector<uint16_t> applicationPorts = application_->Ports();
    if (std::ranges::find(applicationPorts, request.port) == applicationPorts.end()) return std::nullopt;
    // The application answers before the mode changes. A reboot request that it leaves without a
    // reply does not enter the loader.
    std::optional<Bytes> reply = application_->Handle(receiver, request);
    if (reply && ((request.port == kRebootPort && IsReboot(request.bytes)) || application_->Reboots(request)))
        EnterLoader();
    return reply;
}

std::optional<Bytes> BootloaderPersonality::Start(EmulatedReceiver& receiver, const Request& request)
{
    // The start datagram names its target in the first four bytes; one meant for another address
    // gets no answer.
    if (request.bytes.size() != kStartSize || Get32(request.bytes, 0) != receiver.Address()) return std::nullopt;
    // A repeated start is answered again but is no new entry, so the announcement count and timing
    // carry on.
    if (!inLoader_) EnterLoader();
    return Answer(receiver, request, Echo(request), Bytes(request.bytes.size(), 0));
}

std::optional<Bytes> BootloaderPersonality::HandleLoader(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    // Compared apart from the switch because this port is set at run time and cannot be a case
    // label.
    if (request.port == options_.commandPort) return Command(receiver, request);
    switch (request.port) {
    case kLoaderQueryPort: {
        // Two messages share this port and are told apart by length: 6 bytes are a claim, 16 a
        // query. A claim is recorded, whatever MAC it carries, and gets no reply.
        if (bytes.size() == kClaimSize) {
            log_.claims.push_back({});
            std::ranges::copy(bytes, log_.claims.back().begin());
            return std::nullopt;
        }
        const auto tag = GetProtocolSettings().bootloaderQueryTag;
        // The tag must be followed by zeros up to byte 16; anything else is met with silence.
        if (bytes.size() != kQuerySize || !std::equal(tag.begin(), tag.end(), bytes.begin()) ||
            std::any_of(bytes.begin() + tag.size(), bytes.end(), [](uint8_t b) { return b != 0; }))
            return std::nullopt;
        Bytes reply(kQueryReplySize, 0);
        PutText(reply, 0, 10, options_.bootloaderVersion);
        // The application's text gets the remaining 32 bytes. An empty version leaves bytes 10 and
        // 11 zero, which the console reads as no application.
        PutText(reply, 10, kQueryReplySize - 10, options_.applicationVersion);
        return Answer(receiver, request, reply, Bytes(kQueryReplySize, 0));
    }
    case kLoaderChunkPort: {
        std::optional<Bytes> reply = Chunk(request);
        if (!reply) return std::nullopt;
        return Answer(receiver, request, *reply, CodeReply(kSessionError));
    }
    case kLoaderEndPort:
        if (bytes.size() != 2 || Get16(bytes, 0) != kDownloadEndWord) return std::nullopt;
        Leave();
        return Answer(receiver, request, Echo(request), Bytes(2, 0));
    default: return std::nullopt;
    }
}

Bytes BootloaderPersonality::Transferred(uint16_t session, uint16_t sequence, std::span<const uint8_t> data)
{
    // Sequence 0 begins a new image under whatever session it brings, which is how a console
    // restarts a transfer. The lists of sequences and length words keep growing across restarts.
    if (sequence == 0) {
        log_.image.clear();
        log_.session = session;
        nextSequence_ = 0;
    }
    // Otherwise only the next sequence of the current session is taken. After 0 and 1, a second 1
    // is refused because 2 is expected. The empty result tells the callers to answer with a
    // session error.
    if (session != log_.session || nextSequence_ != sequence) return {};
    log_.sequences.push_back(sequence);
    log_.image.insert(log_.image.end(), data.begin(), data.end());
    nextSequence_ = static_cast<uint16_t>(sequence + 1);
    // A scripted code changes the reply alone: the data is already stored and the sequence
    // advanced. If sequence 3 is scripted to fail, resending it gives a session error, and the
    // console has to start over from 0.
    const auto scripted = options_.codes.find(sequence);
    return CodeReply(scripted == options_.codes.end() ? kGoOn : scripted->second);
}

std::optional<Bytes> BootloaderPersonality::Chunk(const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() < kChunkHeader) return std::nullopt;
    const std::span<const uint8_t> data = bytes.subspan(kChunkHeader);
    // Logged ahead of the checks, so the counts of refused chunks are recorded too.
    log_.lengthWords.push_back(Get16(bytes, 4));
    // The count is half the data's length rounded down, so 671 bytes must come with 335, and the
    // odd byte is still stored. A refusal here leaves session and sequence untouched.
    if (data.size() > kChunkMost || Get16(bytes, 4) != data.size() / 2) return CodeReply(kFileSizeError);
    Bytes reply = Transferred(Get16(bytes, 0), Get16(bytes, 2), data);
    return reply.empty() ? CodeReply(kSessionError) : reply;
}

std::optional<Bytes> BootloaderPersonality::Command(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() < 2) return std::nullopt;
    switch (Get16(bytes, 0)) {
    case kInfoWord: {
        if (!IsShortCommand(bytes, kInfoWord)) return std::nullopt;
        // The stray variant has the right length and command word but no versions, so a console
        // that took it would show different text.
        Bytes failure(kInfoReplySize, 0);
        Put16(failure, 0, kInfoWord);
        return Answer(receiver, request, InfoReply(), failure);
    }
    case kEnd2Word:
        if (!IsShortCommand(bytes, kEnd2Word)) return std::nullopt;
        Leave();
        return Answer(receiver, request, Echo(request), Bytes(6, 0));
    case kPacketWord: {
        // A wrong size or word count gets no answer, unlike the errors below, which are reported
        // with a code.
        if (bytes.size() != kPacketSize || Get16(bytes, 2) != kPacketWords) return std::nullopt;
        const size_t words = Get16(bytes, 8);
        log_.lengthWords.push_back(static_cast<uint16_t>(words));
        Bytes code;
        // The CRC is checked before the count is used. The limit of 600 words then keeps the data
        // within bytes 10 to 1209, ahead of the CRC. A part of 1199 bytes counts 599 words, so
        // 1198 bytes reach the image.
        if (Get16(bytes, kPacketSize - 2) != Crc(bytes.first(kPacketSize - 2)))
            code = CodeReply(kChecksumError);
        else if (2 * words > kPartMost)
            code = CodeReply(kFileSizeError);
        else
            code = Transferred(Get16(bytes, 4), Get16(bytes, 6), bytes.subspan(kPacketHeader, 2 * words));
        return Answer(receiver, request, PacketReply(code.empty() ? kSessionError : Get16(code, 0)),
                      PacketReply(kSessionError));
    }
    default: return std::nullopt;
    }
}

// The fields lie back to back from byte 4, so a text filling its field runs straight into the
// next. The CAM's texts are written even when word 74 stays zero and no CAM is reported.
Bytes BootloaderPersonality::InfoReply() const
{
    Bytes reply(kInfoReplySize, 0);
    Put16(reply, 0, kInfoWord);
    PutText(reply, 4, 6, options_.codeDownloadVersion);
    PutText(reply, 10, 64, options_.applicationVersion);
    if (options_.camController) Put16(reply, 74, 15);
    PutText(reply, 76, 64, options_.camFirmware);
    PutText(reply, 140, 32, options_.camPartId);
    PutText(reply, 172, 16, options_.camBootloaderVersion);
    PutText(reply, 188, kInfoReplySize - 188, options_.camBootloaderMinor);
    return reply;
}

// The MAC is a parameter so that Tick can also announce a foreign device; the IP address is the
// receiver's own in both cases.
Bytes BootloaderPersonality::Announcement(const EmulatedReceiver& receiver, const std::array<uint8_t, 6>& mac) const
{
    Bytes announcement(kAnnouncementSize, 0);
    PutText(announcement, 0, 10, options_.bootloaderVersion);
    std::ranges::copy(mac, announcement.begin() + 10);
    Put32(announcement, 16, receiver.Address());
    PutText(announcement, 40, 64, options_.applicationVersion);
    Put16(announcement, 104, options_.downloadStatus);
    return announcement;
}

bool BootloaderPersonality::SendStray(uint16_t port, const Bytes& bytes, uint32_t address, uint16_t toPort)
{
    // One socket per source port, created on first use and kept open for later strays.
    net::UdpSocket& socket = straySockets_[port];
    // An address outside loopback is rejected before a socket is opened. After a failure the
    // socket is closed, so the next call tries again from the beginning.
    if (!socket.IsOpen() && (!net::IsLoopback(options_.strayAddress) || !socket.Open() ||
                             !socket.Bind(options_.strayAddress, port))) {
        socket.Close();
        return false;
    }
    return socket.SendTo(bytes.data(), bytes.size(), address, toPort) == static_cast<long>(bytes.size());
}

Bytes BootloaderPersonality::Answer(EmulatedReceiver& receiver, const Request& request, Bytes reply,
                                    const Bytes& failure)
{
    // The stray goes out before the real reply is returned, so the console meets it first and has
    // to ignore it by its source. WrongAddress keeps the right port and changes only the address.
    switch (options_.stray) {
    case StrayReply::None: break;
    case StrayReply::WrongPort: receiver.Send(failure, request.sender, request.senderPort); break;
    case StrayReply::WrongAddress: SendStray(request.port, failure, request.sender, request.senderPort); break;
    }
    // This one comes from the right port, so only its content gives it away: the six zero bytes of
    // an end command's failure, for example, become 0x80 and five zeros.
    if (options_.mismatchedEchoFirst && request.port == options_.commandPort && failure.size() >= 2) {
        Bytes other = failure;
        other[0] ^= 0x80;
        receiver.SendFrom(request.port, other, request.sender, request.senderPort);
    }
    return reply;
}

void BootloaderPersonality::Tick(EmulatedReceiver& receiver, std::chrono::steady_clock::time_point now)
{
    if (!inLoader_) {
        if (application_) application_->Tick(receiver, now);
        return;
    }
    // A negative number means no limit; otherwise it applies to each entry into the loader.
    const bool more = options_.announcements < 0 || announcedThisEntry_ < options_.announcements;
    // An announcement address of 0 is not loopback, so it turns announcements off.
    if (!more || now < nextAnnouncement_ || !net::IsLoopback(options_.announceAddress)) return;
    // Sent ahead of the receiver's own, so a console that takes the first announcement without
    // comparing MACs picks the wrong device. It does not count towards the limit.
    if (options_.foreignMacFirst)
        SendStray(kLoaderAnnouncementPort, Announcement(receiver, options_.foreignMac), options_.announceAddress,
                  options_.announcePort);
    receiver.SendFrom(kLoaderAnnouncementPort, Announcement(receiver, receiver.Mac()), options_.announceAddress,
                      options_.announcePort);
    ++announcedThisEntry_;
    ++log_.announced;
    // Counted from this tick and not from the missed due time, so a late tick does not cause a
    // burst.
    nextAnnouncement_ = now + options_.announceEvery;
}

}  // namespace emulator
