// The firmware download's datagrams: the bytes the console sends, the replies it reads and the
// texts it shows of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/download/DownloadMessages.h"

namespace {

using download::Bytes;

// Taking ints lets the tests write decimal and hex values above 0x7f side by side without
// narrowing errors. The cast keeps the low eight bits, so a value over 255 would be cut silently.
Bytes Hex(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// A datagram of size zero bytes with texts at their offsets.
Bytes Datagram(size_t size, std::initializer_list<std::pair<size_t, std::string>> texts)
{
    Bytes bytes(size, 0);
    // Characters past the end are dropped, which is how the tests build replies cut short: "CD
    // 1.2" at offset 4 of 9 bytes leaves "CD 1.". Where texts overlap, the later one in the list
    // wins.
    for (const auto& [offset, text] : texts)
        for (size_t i = 0; i < text.size() && offset + i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(text[i]);
    return bytes;
}

TEST(DownloadMessages, GoldenBytes)
{
    // The customary check input for CRC algorithms; CRC-16/CCITT-FALSE gives 0x29B1 for it.
    const std::string check = "123456789";
    EXPECT_EQ(download::Crc16Ccitt(std::span(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0x29B1);
    // The command word 2, the word 1, then the CRC of those four bytes, high byte first.
    EXPECT_EQ(download::BuildDownloadInfoRequest(), Hex({0x00, 0x02, 0x00, 0x01, 0xFA, 0x81}));
    EXPECT_EQ(download::BuildDownloadEnd2(), Hex({0x00, 0x03, 0x00, 0x01, 0xCD, 0xB1}));
    // The word 6488 (0x1958) alone, without a CRC.
    EXPECT_EQ(download::BuildDownloadEnd(), Hex({0x19, 0x58}));
    EXPECT_EQ(download::BuildBootloaderClaim({0x02, 0x51, 0x73, 0x00, 0x00, 0x05}),
              Hex({0x02, 0x51, 0x73, 0x00, 0x00, 0x05}));

    // The receiver's address fills the first four bytes, high byte first, so 0xC0A80114 becomes
    // 192.168.1.20. The other 22 bytes stay zero.
    Bytes start(26, 0);
    start[0] = 192, start[1] = 168, start[2] = 1, start[3] = 20;
    EXPECT_EQ(download::BuildNetworkDownloadStart(0xC0A80114), start);

    // The nine characters of the tag are followed by seven zero bytes; a query of any other length
    // would not match the loader's fixed 16.
    Bytes query = Datagram(16, {{0, "BOOTQUERY"}});
    EXPECT_EQ(download::BuildBootloaderQuery(ProtocolSettings().bootloaderQueryTag), query);
}

TEST(DownloadMessages, ChunkCarriesTheBytesAndHalfTheirCount)
{
    const Bytes file(1030, 0xAB);
    // An odd length shows the rounding: 671 / 2 gives 335 (0x014F), yet all 671 bytes travel
    // behind the six header bytes.
    const Bytes odd = download::BuildCodeChunk(0x1234, 97, std::span(file).first(671));
    ASSERT_EQ(odd.size(), 6u + 671u);
    EXPECT_EQ(Bytes(odd.begin(), odd.begin() + 6), Hex({0x12, 0x34, 0x00, 97, 0x01, 0x4F}));  // 335 words
    // At most 1024 bytes go into one chunk.
    EXPECT_EQ(download::BuildCodeChunk(1, 0, file).size(), 6u + 1024u);
}

TEST(DownloadMessages, PacketIsPaddedAndEndsWithTheCrcOfTheRest)
{
    // One byte short of the 1200 that a packet holds, so both the padding and the rounded word
    // count show.
    const Bytes part(1199, 0x5A);
    const Bytes packet = download::BuildDownloadPacket(0xBEEF, 3, part);
    ASSERT_EQ(packet.size(), 1212u);
    // Command word 6, then 0x025C = 604, the words that follow the first two: (1212 - 4) / 2.
    // Session and sequence come next, and last 0x0257 = 599, which is 1199 / 2 rounded down.
    EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 10), Hex({0x00, 0x06, 0x02, 0x5C, 0xBE, 0xEF, 0x00, 0x03, 0x02, 0x57}));
    EXPECT_EQ(packet[10 + 1198], 0x5A);
    EXPECT_EQ(packet[10 + 1199], 0x00);  // padding
    // The CRC covers the header, the data and the padding byte at 1209, and is stored high byte
    // first in the last two bytes.
    const uint16_t crc = download::Crc16Ccitt(std::span(packet).first(1210));
    EXPECT_EQ(packet[1210], crc >> 8);
    EXPECT_EQ(packet[1211], crc & 0xff);
}

// Texts end at a zero byte, at the next field or at the datagram's end; a field that the datagram
// does not reach is absent.
TEST(DownloadMessages, QueryReplyTextsAreBounded)
{
    // Ten characters without a zero run into the application's field: only ten are the loader's.
    auto reply = download::BootloaderQueryReply::Parse(Datagram(20, {{0, "0123456789APP"}}));
    EXPECT_EQ(reply.bootloaderVersion, "0123456789");
    EXPECT_EQ(reply.applicationVersion, "APP");

    // Thirteen bytes reach only three characters into the application's field, which starts at
    // byte 10.
    reply = download::BootloaderQueryReply::Parse(Datagram(13, {{0, "BL"}, {10, "APP 2.1"}}));
    EXPECT_EQ(reply.applicationVersion, "APP");  // cut by the datagram's end

    // Bytes 10 and 11 zero, or missing: no application.
    EXPECT_FALSE(download::BootloaderQueryReply::Parse(Datagram(40, {{0, "BL"}})).applicationVersion);
    EXPECT_FALSE(download::BootloaderQueryReply::Parse(Datagram(10, {{0, "BL"}})).applicationVersion);
    // An empty datagram still parses; the loader's version is then an empty text.
    EXPECT_EQ(download::BootloaderQueryReply::Parse({}).bootloaderVersion, "");
}

TEST(DownloadMessages, AnnouncementNeedsItsWholeLayout)
{
    // 106 bytes is the shortest accepted announcement: its last field, the status word, occupies
    // bytes 104 and 105.
    Bytes bytes = Datagram(106, {{0, "BL 1.07"}, {40, "APP 2.10"}});
    const Bytes mac = Hex({0x02, 0x51, 0x73, 0x0a, 0x0b, 0xcc});
    std::ranges::copy(mac, bytes.begin() + 10);
    bytes[16] = 10, bytes[17] = 0, bytes[18] = 1, bytes[19] = 20;
    // 0x0102, shown in decimal as 258. Two different bytes would reveal a swapped byte order.
    bytes[104] = 0x01, bytes[105] = 0x02;
    const auto announcement = download::BootloaderAnnouncement::Parse(bytes);
    ASSERT_TRUE(announcement);
    EXPECT_EQ(download::FormatAnnouncement(*announcement),
              "Bootloader Firmware:\tBL 1.07\nApplication Firmware:\tAPP 2.10\nReceiver IP:  \t\t10.0.1.20\n"
              "Receiver MAC:  \t\t02-51-73-0a-0b-cc\nDownload status:  \t258\n");

    // Clearing the first character is enough: the text ends at its first zero, so the remaining
    // "PP 2.10" is not read.
    bytes[40] = 0;
    EXPECT_EQ(download::FormatAnnouncement(*download::BootloaderAnnouncement::Parse(bytes)),
              "Bootloader Firmware:\tBL 1.07\nApplication Firmware:\tNot installed.\nReceiver IP:  \t\t10.0.1.20\n"
              "Receiver MAC:  \t\t02-51-73-0a-0b-cc\nDownload status:  \t258\n");

    // At 105 bytes the status word is incomplete, and the whole announcement is refused instead of
    // being shown in part.
    bytes.pop_back();
    EXPECT_FALSE(download::BootloaderAnnouncement::Parse(bytes));
}

TEST(DownloadMessages, BootloaderInfoText)
{
    EXPECT_EQ(download::FormatBootloaderInfo(download::BootloaderQueryReply::Parse(Datagram(42, {{0, "BL"}, {10, "APP"}}))),
              "Bootloader Firmware:\tBL\nApplication Firmware:\tAPP\n");
    // Byte 10 zero, byte 11 not: the application counts as installed, its version is not shown.
    Bytes noVersion = Datagram(42, {{0, "BL"}});
    noVersion[11] = 'x';
    EXPECT_EQ(download::FormatBootloaderInfo(download::BootloaderQueryReply::Parse(noVersion)),
              "Bootloader Firmware:\tBL\nApplication Firmware:\tNot installed.\n");
}

TEST(DownloadMessages, DownloadInfoText)
{
    struct Case {
        const char* name;
        Bytes reply;
        std::string text;
    };
    // Sets the CAM word at bytes 74 and 75 to 15, which the formatter takes as a detected CAM. The
    // reply must have at least 76 bytes. It is taken by value, so the caller's datagram stays as
    // it was.
    auto withCam = [](Bytes bytes) {
        bytes[74] = 0, bytes[75] = 15;
        return bytes;
    };
    // The CAM's texts start at 76 (firmware), 140 (part), 172 (bootloader major) and 188 (minor);
    // "2" and "07" join to V2.07. In the full-fields row the code-download field is the six bytes
    // 4 to 9, so "GH" lands at byte 10 and is read as the application's version.
    const Case cases[] = {
        {"application, no CAM", Datagram(200, {{4, "CD 1.2"}, {10, "APP 3"}}),
         "Code Download Firmware: CD 1.2\nApplication Firmware: APP 3\nCAM Controller: Not Detected.\nReceiver Ready"},
        {"CAM with every version",
         withCam(Datagram(200, {{4, "CD"}, {10, "APP"}, {76, "CAMFW"}, {140, "PX-9"}, {172, "2"}, {188, "07"}})),
         "Code Download Firmware: CD\nApplication Firmware: APP\nCAM Controller: Part ID PX-9\n"
         "CAM Bootloader: V2.07\nCAM Firmware: CAMFW\nReceiver Ready"},
        {"CAM without minor", withCam(Datagram(200, {{4, "CD"}, {10, "APP"}, {76, "F"}, {140, "P"}, {172, "3"}})),
         "Code Download Firmware: CD\nApplication Firmware: APP\nCAM Controller: Part ID P\nCAM Bootloader: V3\n"
         "CAM Firmware: F\nReceiver Ready"},
        {"CAM knowing nothing", withCam(Datagram(200, {{4, "CD"}})),
         "Code Download Firmware: CD\nFirmware: Not installed.\nCAM Controller: Unknown Part\n"
         "CAM Bootloader: Version Unknown\nCAM Firmware: Not installed.\nReceiver Ready"},
        // A reply cut short after the code-download version: everything later is absent.
        {"cut short", Datagram(9, {{4, "CD 1.2"}}),
         "Code Download Firmware: CD 1.\nFirmware: Not installed.\nCAM Controller: Not Detected.\nReceiver Ready"},
        // Texts filling their fields stop at the next field.
        {"full fields", withCam(Datagram(200, {{4, "ABCDEFGH"}, {140, std::string(32, 'P')}, {172, "1"}})),
         "Code Download Firmware: ABCDEF\nApplication Firmware: GH\nCAM Controller: Part ID " + std::string(32, 'P') +
             "\nCAM Bootloader: V1\nCAM Firmware: Not installed.\nReceiver Ready"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure's output, as the rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(download::FormatDownloadInfo(download::DownloadInfoReply::Parse(c.reply)), c.text);
    }
}

TEST(DownloadMessages, RepliesTooShortForTheirCodeCarryNone)
{
    EXPECT_FALSE(download::ParseChunkReply(Hex({0x1f})));
    // 0x1f40 is 8000, the code that the emulated loader sends to go on.
    EXPECT_EQ(download::ParseChunkReply(Hex({0x1f, 0x40})), 8000);
    // The code sits in bytes 4 and 5, so five bytes hold only half of it.
    EXPECT_FALSE(download::ParsePacketReply(Hex({0x00, 0x06, 0x00, 0x00, 0x1f})));
    // Long enough, but the first word is 7 where a packet's reply repeats the command word 6.
    EXPECT_FALSE(download::ParsePacketReply(Hex({0x00, 0x07, 0x00, 0x00, 0x1f, 0x41})));
    EXPECT_EQ(download::ParsePacketReply(Hex({0x00, 0x06, 0x00, 0x00, 0x1f, 0x41})), 8001);
}

}  // namespace
