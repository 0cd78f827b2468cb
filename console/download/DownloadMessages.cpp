/*
 * Builds the datagrams a firmware download sends, decodes the replies and turns both reply codes
 * and version data into the texts shown to the user. The functions work on their arguments alone
 * and touch no socket, so the order of sending and waiting is the caller's business. An image
 * passes FirmwareImage first; CodeChunks or DownloadPackets then cuts it into numbered messages,
 * ready to send. Each reply goes through the parser of its protocol and then through the matching
 * meaning function, which decides whether the transfer goes on. Numbers travel as 16-bit words,
 * high byte first.
 */
#include "console/download/DownloadMessages.h"

#include <algorithm>
#include <cstdio>

namespace download {
namespace {

constexpr uint16_t kDownloadEndWord = 6488;
// Has to agree with kPacketSize: two leading words (4 bytes) and 604 more (1208 bytes) make 1212
// bytes.
constexpr uint16_t kPacketWords = 604;  // the 16-bit words after the first two of a DownloadPacket
constexpr size_t kNetworkStartSize = 26;
constexpr size_t kQuerySize = 16;
constexpr size_t kChunkHeader = 6;
constexpr size_t kPacketHeader = 10;

// High byte first: 6488 is 0x1958 and is written as 0x19, 0x58. The buffer must already reach at +
// 2, so the builders size their message before filling it.
void Put16(Bytes& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value & 0xff);
}

// Empty unless both bytes are there: a 5-byte datagram has no word at offset 4.
std::optional<uint16_t> Get16(std::span<const uint8_t> bytes, size_t at)
{
    if (at + 2 > bytes.size()) return std::nullopt;
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// A byte past the end reads as 0, so a datagram cut short looks the same to the parsers as one
// whose field is blank.
uint8_t ByteAt(std::span<const uint8_t> bytes, size_t at) { return at < bytes.size() ? bytes[at] : 0; }

// The text at offset: up to its first zero byte, the next field's offset or the datagram's end.
std::optional<std::string> TextField(std::span<const uint8_t> bytes, size_t offset, size_t next)
{
    // No value means that the datagram ends before the field; an empty string means that the field
    // is there but starts with a zero.
    if (offset >= bytes.size()) return std::nullopt;
    const auto begin = bytes.begin() + static_cast<long>(offset);
    const auto bound = bytes.begin() + static_cast<long>(std::min(next, bytes.size()));
    return std::string(begin, std::find(begin, bound, uint8_t{0}));
}

// A command-port message of two words and their CRC.
Bytes ShortCommand(uint16_t word)
{
    Bytes message(6, 0);
    Put16(message, 0, word);
    // The second word counts the words after the first two, as in a DownloadPacket; here only the
    // CRC follows.
    Put16(message, 2, 1);
    Put16(message, 4, Crc16Ccitt(std::span(message).first(4)));
    return message;
}

template <class... Args>
std::string Format(const char* format, Args... args)
{
    char buffer[256];
    const int length = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the length the whole text would have had, or a negative number on error.
    // Clamping keeps the copy inside the buffer: 300 becomes 255, and an error gives an empty
    // string.
    return std::string(buffer, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
}

}  // namespace

uint16_t Crc16Ccitt(std::span<const uint8_t> bytes)
{
    // Polynomial 0x1021, start value 0xFFFF, top bit first and no final inversion. The ASCII
    // digits 1 to 9 give 0x29B1, a handy check after a change; empty input gives 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : bytes) {
        crc = static_cast<uint16_t>(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

Bytes BuildNetworkDownloadStart(uint32_t receiverIp)
{
    // The address is a plain number with its first octet on top: 0x0A0B0C0D goes out as 0A 0B 0C
    // 0D. The other 22 bytes stay zero.
    Bytes message(kNetworkStartSize, 0);
    Put16(message, 0, static_cast<uint16_t>(receiverIp >> 16));
    Put16(message, 2, static_cast<uint16_t>(receiverIp & 0xffff));
    return message;
}

Bytes BuildBootloaderQuery(const std::array<uint8_t, kBootloaderQueryTagSize>& tag)
{
    Bytes message(kQuerySize, 0);
    std::ranges::copy(tag, message.begin());
    return message;
}

Bytes BuildBootloaderClaim(const BootloaderMac& mac) { return Bytes(mac.begin(), mac.end()); }

Bytes BuildCodeChunk(uint16_t session, uint16_t sequence, std::span<const uint8_t> part)
{
    // Anything beyond kChunkSize is dropped, so a caller must split first, as CodeChunks does. The
    // message is only as long as its part, unlike a DownloadPacket.
    const size_t n = std::min(part.size(), kChunkSize);
    Bytes message(kChunkHeader + n, 0);
    Put16(message, 0, session);
    Put16(message, 2, sequence);
    // The length is given in 16-bit words: a part of 100 bytes is announced as 50.
    Put16(message, 4, static_cast<uint16_t>(n / 2));
    std::copy_n(part.begin(), n, message.begin() + kChunkHeader);
    return message;
}

Bytes BuildDownloadEnd()
{
    Bytes message(2, 0);
    Put16(message, 0, kDownloadEndWord);
    return message;
}

Bytes BuildDownloadInfoRequest() { return ShortCommand(kInfoRequestWord); }

Bytes BuildDownloadPacket(uint16_t session, uint16_t sequence, std::span<const uint8_t> part)
{
    const size_t n = std::min(part.size(), kPartSize);
    // The packet has its full size even for a short last part. The rest stays zero, and the word
    // at offset 8 tells how much is data.
    Bytes message(kPacketSize, 0);
    Put16(message, 0, kPacketWord);
    Put16(message, 2, kPacketWords);
    Put16(message, 4, session);
    Put16(message, 6, sequence);
    Put16(message, 8, static_cast<uint16_t>(n / 2));
    std::copy_n(part.begin(), n, message.begin() + kPacketHeader);
    // Must come last: the CRC covers the header, the data and the zero padding, so any byte
    // changed afterwards would make it wrong.
    Put16(message, kPacketSize - 2, Crc16Ccitt(std::span(message).first(kPacketSize - 2)));
    return message;
}

Bytes BuildDownloadEnd2() { return ShortCommand(kEnd2Word); }

std::optional<std::span<const uint8_t>> FirmwareImage(std::span<const uint8_t> contents)
{
    // A file of exactly kFileLimit bytes is refused too. The result is a view of contents, not a
    // copy, so the caller keeps that buffer alive while using it.
    if (contents.empty() || contents.size() >= kFileLimit) return std::nullopt;
    return contents;
}

std::vector<Bytes> CodeChunks(uint16_t session, std::span<const uint8_t> image)
{
    std::vector<Bytes> chunks;
    uint16_t sequence = 0;
    // An image of two and a half chunks gives sequences 0, 1 and 2, the last with the half; an
    // empty image gives no chunks. The sequence has 16 bits, so numbers are unique only up to
    // 65536 chunks.
    for (size_t offset = 0; offset < image.size(); offset += kChunkSize, ++sequence)
        chunks.push_back(
            BuildCodeChunk(session, sequence, image.subspan(offset, std::min(kChunkSize, image.size() - offset))));
    return chunks;
}

std::vector<Bytes> DownloadPackets(uint16_t session, std::span<const uint8_t> image)
{
    std::vector<Bytes> packets;
    uint16_t sequence = 0;
    for (size_t offset = 0; offset < image.size(); offset += kPartSize, ++sequence)
        packets.push_back(
            BuildDownloadPacket(session, sequence, image.subspan(offset, std::min(kPartSize, image.size() - offset))));
    return packets;
}

// Accepts a datagram of any length: what is missing becomes an empty bootloader version or an
// unset application version.
BootloaderQueryReply BootloaderQueryReply::Parse(std::span<const uint8_t> datagram)
{
    BootloaderQueryReply reply;
    reply.bootloaderVersion = TextField(datagram, 0, 10).value_or("");
    // Only two zero bytes mean that there is no application version. If just the first is zero,
    // the version is set but empty, which FormatBootloaderInfo also reports as not installed.
    if (ByteAt(datagram, 10) != 0 || ByteAt(datagram, 11) != 0)
        reply.applicationVersion = TextField(datagram, 10, datagram.size());
    return reply;
}

std::optional<BootloaderAnnouncement> BootloaderAnnouncement::Parse(std::span<const uint8_t> datagram)
{
    // This one check covers the unchecked copies and dereferences below. The last field read is
    // the word at 104, so kMinimumSize must be at least 106.
    if (datagram.size() < kMinimumSize) return std::nullopt;
    BootloaderAnnouncement announcement;
    announcement.bootloaderVersion = *TextField(datagram, 0, kMacOffset);
    std::copy_n(datagram.begin() + kMacOffset, announcement.mac.size(), announcement.mac.begin());
    std::copy_n(datagram.begin() + 16, announcement.ip.size(), announcement.ip.begin());
    announcement.applicationVersion = *TextField(datagram, 40, 104);
    announcement.downloadStatus = *Get16(datagram, 104);
    return announcement;
}

std::optional<uint16_t> ParseChunkReply(std::span<const uint8_t> datagram) { return Get16(datagram, 0); }

std::optional<uint16_t> ParsePacketReply(std::span<const uint8_t> datagram)
{
    // A datagram too short for the first word yields an empty optional, which never equals
    // kPacketWord, so it is turned away here as well. The reply code is the third word, at offset
    // 4.
    if (Get16(datagram, 0) != kPacketWord) return std::nullopt;
    return Get16(datagram, 4);
}

DownloadInfoReply DownloadInfoReply::Parse(std::span<const uint8_t> datagram)
{
    DownloadInfoReply reply;
    reply.codeDownloadVersion = TextField(datagram, 4, 10).value_or("");
    if (ByteAt(datagram, 10) != 0 || ByteAt(datagram, 11) != 0) reply.applicationVersion = TextField(datagram, 10, 74);
    // A reply that ends before this word counts as having no controller, since an empty optional
    // compares unequal.
    reply.camController = Get16(datagram, 74) == kCamPresent;
    if (ByteAt(datagram, 76) != 0 || ByteAt(datagram, 77) != 0) reply.camFirmware = TextField(datagram, 76, 140);
    if (ByteAt(datagram, 140) != 0) reply.camPartId = TextField(datagram, 140, 172);
    if (ByteAt(datagram, 172) != 0) reply.camBootloaderVersion = TextField(datagram, 172, 188);
    reply.camBootloaderMinor = TextField(datagram, 188, datagram.size()).value_or("");
    return reply;
}

// An unlisted code fails the transfer and shows its number, so a new success code needs its own
// case here.
ReplyMeaning ChunkReplyMeaning(uint16_t code)
{
    switch (code) {
    case 8000: return {ReplyAction::Next, "."};
    case 8001: return {ReplyAction::Complete, "Download complete."};
    case 8002:
    case 8003:
    case 8004:
    case 8005:
    case 8006:
    case 8012:
    case 8013: return {ReplyAction::Fail, Format("Download failed: %d", code)};
    default: return {ReplyAction::Fail, Format("Unknown message reply: %d", code)};
    }
}

// The same scheme for packets, but these texts end with a newline and an accepted packet adds no
// text. Both 8001 and 8022 end the transfer successfully.
ReplyMeaning PacketReplyMeaning(uint16_t code)
{
    auto fail = [](const char* text) { return ReplyMeaning{ReplyAction::Fail, text}; };
    switch (code) {
    case 8000: return {ReplyAction::Next, ""};
    case 8001:
    case 8022: return {ReplyAction::Complete, "Download complete!\n"};
    case 8002: return fail("Download failed: Session Error\n");
    case 8003: return fail("Download failed: Checksum Error\n");
    case 8004: return fail("Download failed: Program Error\n");
    case 8005: return fail("Download failed: File Size Error\n");
    case 8006: return fail("Download failed: Session Closed\n");
    case 8007: return fail("Download failed: EEPROM Write Protected\n");
    case 8012: return fail("Download failed: File Header Checksum Error\n");
    case 8013: return fail("Download failed: File Too Large\n");
    case 8014: return fail("Download failed: Timed Out\n");
    case 8021: return fail("Download failed: CA Controller Not Found\n");
    case 8023: return fail("Download failed!\n");
    case 8026: return fail("Download failed: Unsupported Device\n");
    case 8027: return fail("Download failed: Unauthorized Code Change\n");
    default: return {ReplyAction::Fail, Format("Unknown message reply: %d\n", code)};
    }
}

std::string FormatBootloaderInfo(const BootloaderQueryReply& reply)
{
    const std::string bootloader = "Bootloader Firmware:\t" + reply.bootloaderVersion + "\n";
    if (!reply.applicationVersion || reply.applicationVersion->empty())
        return bootloader + "Application Firmware:\tNot installed.\n";
    return bootloader + "Application Firmware:\t" + *reply.applicationVersion + "\n";
}

std::string FormatAnnouncement(const BootloaderAnnouncement& a)
{
    // Version texts are joined as strings, because Format would cut a line at 255 characters; it
    // serves only the short numeric lines.
    std::string text = "Bootloader Firmware:\t" + a.bootloaderVersion + "\n";
    text += a.applicationVersion.empty() ? "Application Firmware:\tNot installed.\n"
                                         : "Application Firmware:\t" + a.applicationVersion + "\n";
    text += Format("Receiver IP:  \t\t%.1d.%.1d.%.1d.%.1d\n", a.ip[0], a.ip[1], a.ip[2], a.ip[3]);
    // Two hex digits for each byte, so 0x0A prints as 0a and the address keeps its width.
    text += Format("Receiver MAC:  \t\t%.2x-%.2x-%.2x-%.2x-%.2x-%.2x\n", a.mac[0], a.mac[1], a.mac[2], a.mac[3],
                   a.mac[4], a.mac[5]);
    text += Format("Download status:  \t%d\n", a.downloadStatus);
    return text;
}

std::string FormatDownloadInfo(const DownloadInfoReply& reply)
{
    std::string text = "Code Download Firmware: " + reply.codeDownloadVersion + "\n";
    text += reply.applicationVersion ? "Application Firmware: " + *reply.applicationVersion + "\n"
                                     : "Firmware: Not installed.\n";
    // The other CAM fields are shown only when the controller was reported present, even if the
    // reply filled them.
    if (reply.camController) {
        text += reply.camPartId ? "CAM Controller: Part ID " + *reply.camPartId + "\n" : "CAM Controller: Unknown Part\n";
        // With version 2 and minor 1 the line ends in V2.1; without a minor it ends in V2, with no
        // trailing dot.
        if (reply.camBootloaderVersion)
            text += "CAM Bootloader: V" + *reply.camBootloaderVersion +
                    (reply.camBootloaderMinor.empty() ? "\n" : "." + reply.camBootloaderMinor + "\n");
        else
            text += "CAM Bootloader: Version Unknown\n";
        text += reply.camFirmware ? "CAM Firmware: " + *reply.camFirmware + "\n" : "CAM Firmware: Not installed.\n";
    } else {
        text += "CAM Controller: Not Detected.\n";
    }
    return text + "Receiver Ready";
}

}  // namespace download
