// The firmware download: a file's bytes through the file checks and the chunking of both transfers
// (the parts must put the image back together), and the same bytes as each reply of the loaders
// (query reply, announcement, download information, chunk and packet reply codes) with the texts
// the download shows of them.
#include <algorithm>

#include "console/download/DownloadMessages.h"
#include "fuzz/support/FuzzTarget.h"

namespace {

using namespace download;

uint16_t WordAt(const Bytes& message, size_t at) { return static_cast<uint16_t>(message[at] << 8 | message[at + 1]); }

// The image's bytes as the messages carry them: each message's part, of the length its header
// states (twice the half count, and the odd byte that the count leaves out).
void CheckParts(const std::vector<Bytes>& messages, std::span<const uint8_t> image, size_t header, size_t partSize)
{
    size_t offset = 0;
    uint16_t sequence = 0;
    for (const Bytes& message : messages) {
        const size_t part = std::min(partSize, image.size() - offset);
        fuzz::Check(message.size() >= header + part, "a message holds its part");
        fuzz::Check(WordAt(message, header - 4) == sequence, "the parts are numbered in order");
        fuzz::Check(WordAt(message, header - 2) == part / 2, "the header states half the part");
        fuzz::Check(std::equal(image.begin() + static_cast<long>(offset), image.begin() + static_cast<long>(offset + part),
                               message.begin() + static_cast<long>(header)),
                    "a part carries the image's bytes");
        offset += part;
        ++sequence;
    }
    fuzz::Check(offset == image.size(), "the parts carry the whole image");
}

}  // namespace

FUZZ_TARGET(firmware)
{
    if (const auto image = FirmwareImage(input)) {
        fuzz::Check(!image->empty() && image->size() < kFileLimit, "an image is shorter than the limit");
        CheckParts(CodeChunks(0x1234, *image), *image, 6, kChunkSize);
        const std::vector<Bytes> packets = DownloadPackets(0x1234, *image);
        for (const Bytes& packet : packets) fuzz::Check(packet.size() == kPacketSize, "a packet has its size");
        CheckParts(packets, *image, 10, kPartSize);
    } else {
        fuzz::Check(input.empty() || input.size() >= kFileLimit, "a file of the right size is an image");
    }

    const std::span<const uint8_t> reply = input.first(std::min(input.size(), kMaxDatagram));
    FormatBootloaderInfo(BootloaderQueryReply::Parse(reply));
    if (const auto announcement = BootloaderAnnouncement::Parse(reply)) FormatAnnouncement(*announcement);
    FormatDownloadInfo(DownloadInfoReply::Parse(reply));
    if (const auto code = ParseChunkReply(reply)) ChunkReplyMeaning(*code);
    if (const auto code = ParsePacketReply(reply)) PacketReplyMeaning(*code);
}
