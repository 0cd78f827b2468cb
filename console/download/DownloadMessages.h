#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ProtocolSettings.h"

// The datagrams of the three firmware download protocols: what the console sends, what the
// receiver's loader answers, and the texts the download shows of them. Every multi-byte field is
// big-endian.
namespace download {

using Bytes = std::vector<uint8_t>;
using BootloaderMac = std::array<uint8_t, 6>;

inline constexpr size_t kMaxDatagram = 1500;    // the most a reply is read of
inline constexpr size_t kFileLimit = 100000;    // a firmware file must be shorter than this
inline constexpr size_t kChunkSize = 1024;      // file bytes per CodeChunk at most
inline constexpr size_t kPartSize = 1200;       // file bytes per DownloadPacket at most
inline constexpr size_t kPacketSize = 1212;     // a DownloadPacket, part padded with zeros
inline constexpr uint16_t kInfoRequestWord = 2;  // the first word of DownloadInfoRequest and its reply
inline constexpr uint16_t kPacketWord = 6;       // ... of DownloadPacket and its reply
inline constexpr uint16_t kEnd2Word = 3;         // ... of DownloadEnd2

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
uint16_t Crc16Ccitt(std::span<const uint8_t> bytes);

// --- messages the console sends ---------------------------------------------------------------
// To port 6493: the receiver's address (host order here) in bytes 0-3, 26 bytes in all.
Bytes BuildNetworkDownloadStart(uint32_t receiverIp);
// To port 6490: the loader's nine-character tag, then zeros; 16 bytes.
Bytes BuildBootloaderQuery(const std::array<uint8_t, kBootloaderQueryTagSize>& tag);
// Broadcast to port 6490: the MAC of the loader that the console takes.
Bytes BuildBootloaderClaim(const BootloaderMac& mac);
// To port 6486: session, sequence, half the byte count (rounded down), then the bytes (at most
// kChunkSize; more are cut).
Bytes BuildCodeChunk(uint16_t session, uint16_t sequence, std::span<const uint8_t> part);
// To port 6488: the word 6488.
Bytes BuildDownloadEnd();
// To the command port: 2, 1 and the CRC of those four bytes.
Bytes BuildDownloadInfoRequest();
// To the command port: 6, 604, session, sequence, half the byte count (rounded down), the part
// padded with zeros to kPartSize (more are cut), and the CRC of everything before it.
Bytes BuildDownloadPacket(uint16_t session, uint16_t sequence, std::span<const uint8_t> part);
// To the command port: 3, 1 and the CRC of those four bytes.
Bytes BuildDownloadEnd2();

// --- the file -----------------------------------------------------------------------------------
// The image a firmware file's bytes make: all of them, when there are some and fewer than
// kFileLimit; nothing otherwise.
std::optional<std::span<const uint8_t>> FirmwareImage(std::span<const uint8_t> contents);
// The image as the older protocols send it: CodeChunks of kChunkSize bytes (the last one the rest),
// sequence numbers from 0.
std::vector<Bytes> CodeChunks(uint16_t session, std::span<const uint8_t> image);
// The image as NetworkDownload2 sends it: DownloadPackets of kPartSize bytes (the last one the rest),
// sequence numbers from 0.
std::vector<Bytes> DownloadPackets(uint16_t session, std::span<const uint8_t> image);

// --- replies of the loader --------------------------------------------------------------------
// A text field runs to its first zero byte, to the offset of the next field or to the end of the
// datagram, whichever comes first; a field the datagram does not reach is absent.

// The answer to BootloaderQuery, from port 6490.
struct BootloaderQueryReply {
    std::string bootloaderVersion;                 // at 0
    std::optional<std::string> applicationVersion; // at 10; absent when bytes 10 and 11 are both 0

    static BootloaderQueryReply Parse(std::span<const uint8_t> datagram);
};

// What a rebooted receiver's loader announces from port 6483.
struct BootloaderAnnouncement {
    static constexpr size_t kMacOffset = 10;
    static constexpr size_t kMinimumSize = 106;  // through the download status

    std::string bootloaderVersion;   // at 0
    BootloaderMac mac{};             // 10-15
    std::array<uint8_t, 4> ip{};     // 16-19, one byte per number
    std::string applicationVersion;  // at 40; empty: not installed
    uint16_t downloadStatus = 0;     // at 104

    // Nothing for a datagram shorter than kMinimumSize.
    static std::optional<BootloaderAnnouncement> Parse(std::span<const uint8_t> datagram);
};

// The loader's answer to a CodeChunk (from port 6486) or to a DownloadPacket (from the command
// port, after the echoed word 6): a code.
std::optional<uint16_t> ParseChunkReply(std::span<const uint8_t> datagram);
std::optional<uint16_t> ParsePacketReply(std::span<const uint8_t> datagram);
inline constexpr size_t kChunkReplySize = 2;
inline constexpr size_t kPacketReplySize = 6;

// The answer to DownloadInfoRequest, from the command port.
struct DownloadInfoReply {
    static constexpr uint16_t kCamPresent = 15;

    std::string codeDownloadVersion;                    // at 4
    std::optional<std::string> applicationVersion;      // at 10; absent when bytes 10-11 are both 0
    bool camController = false;                         // the word at 74 is 15
    std::optional<std::string> camFirmware;             // at 76; absent when bytes 76-77 are both 0
    std::optional<std::string> camPartId;               // at 140; absent when byte 140 is 0
    std::optional<std::string> camBootloaderVersion;    // at 172; absent when byte 172 is 0
    std::string camBootloaderMinor;                     // at 188; empty: none

    static DownloadInfoReply Parse(std::span<const uint8_t> datagram);
};

// --- what a reply code means ------------------------------------------------------------------
enum class ReplyAction {
    Next,      // send the next chunk or packet
    Complete,  // the loader took the whole image
    Fail,      // the transfer stops and fails
};

struct ReplyMeaning {
    ReplyAction action;
    std::string text;  // the status line's new text (chunk), or the line added to the information text (packet)
};

// A ChunkReply: 8000 Next ("." is appended to the status line); 8001 Complete, yet the transfer
// goes on to the end of the file; 8002-8006, 8012 and 8013 fail with "Download failed: %d"; any
// other code fails with "Unknown message reply: %d".
ReplyMeaning ChunkReplyMeaning(uint16_t code);
// A DownloadPacketReply: 8000 Next; 8001 and 8022 Complete (success at once); the failure codes
// with their own lines; any other code fails with "Unknown message reply: %d\n".
ReplyMeaning PacketReplyMeaning(uint16_t code);

// --- texts of the preparation -------------------------------------------------------------------
// "Bootloader Firmware:\t%s\nApplication Firmware:\t%s\n" ("Not installed." for an empty version).
std::string FormatBootloaderInfo(const BootloaderQueryReply& reply);
// The announcement's versions, address, MAC and download status.
std::string FormatAnnouncement(const BootloaderAnnouncement& announcement);
// The versions of the loader, the application and the CAM controller, then "Receiver Ready".
std::string FormatDownloadInfo(const DownloadInfoReply& reply);

}  // namespace download
