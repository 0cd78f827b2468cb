/*
 * Converts discovery requests and identify replies between their structs and the bytes on the
 * wire. A request is built by serialising it once to hash its first four bytes, then storing the
 * digest; its Parse recomputes that hash and rejects a mismatch. The reply carries no digest, so
 * its Parse checks only length and opcode. Bytes and Parse of each struct use the same offsets,
 * and a layout change must be made in both.
 */
#include "core/DiscoveryMessages.h"

#include <algorithm>

#include "core/CommandAuth.h"
#include "core/Sha1.h"

namespace {

std::array<uint8_t, 20> Digest(const uint8_t* data, size_t length)
{
    std::array<uint8_t, 20> digest{};
    Sha1(digest.data(), data, length);
    return digest;
}

// Reads high byte first and does not check the range; callers compare the datagram's size
// beforehand.
uint16_t Get16(std::span<const uint8_t> d, size_t at)
{
    return static_cast<uint16_t>((d[at] << 8) | d[at + 1]);
}
uint32_t Get32(std::span<const uint8_t> d, size_t at)
{
    // The bytes are widened before shifting, since 0x80 or more shifted by 24 would not fit a
    // signed int.
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) | d[at + 3];
}
void Put16(uint8_t* d, uint16_t v)
{
    d[0] = static_cast<uint8_t>(v >> 8);
    d[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* d, uint32_t v)
{
    Put16(d, static_cast<uint16_t>(v >> 16));
    Put16(d + 2, static_cast<uint16_t>(v));
}

}  // namespace

DiscoveryRequest DiscoveryRequest::Make()
{
    return Make(NextCommandNonce());
}

DiscoveryRequest DiscoveryRequest::Make(uint16_t nonce)
{
    DiscoveryRequest request;
    request.nonce = nonce;
    // The digest is still zero in this first pass, which does no harm because only opcode and
    // nonce are hashed.
    const auto bytes = request.Bytes();
    request.digest = Digest(bytes.data(), 4);
    return request;
}

std::array<uint8_t, DiscoveryRequest::kSize> DiscoveryRequest::Bytes() const
{
    std::array<uint8_t, kSize> bytes{};
    Put16(bytes.data(), opcode);
    // Nonce 0x1234 goes out as 34 12, the reverse of Put16's order.
    bytes[2] = static_cast<uint8_t>(nonce);
    bytes[3] = static_cast<uint8_t>(nonce >> 8);
    std::copy(digest.begin(), digest.end(), bytes.begin() + 4);
    return bytes;
}

std::optional<DiscoveryRequest> DiscoveryRequest::Parse(std::span<const uint8_t> datagram)
{
    // The size test must come first: it keeps Get16 from reading beyond a short datagram.
    if (datagram.size() != kSize || Get16(datagram, 0) != kOpcode) return std::nullopt;
    const auto expected = Digest(datagram.data(), 4);
    if (!std::equal(expected.begin(), expected.end(), datagram.begin() + 4)) return std::nullopt;
    DiscoveryRequest request;
    request.nonce = static_cast<uint16_t>(datagram[2] | (datagram[3] << 8));
    request.digest = expected;
    return request;
}

std::array<uint8_t, IdentifyReply::kSize> IdentifyReply::Bytes() const
{
    std::array<uint8_t, kSize> b{};
    Put16(&b[0], opcode);
    Put16(&b[2], typeCode);
    Put16(&b[4], dspVersion);
    Put16(&b[6], dspRevision);
    Put16(&b[8], dspMinorRevision);
    Put16(&b[10], protocolVersion);
    Put16(&b[12], protocolRevision);
    Put16(&b[14], camVersion);
    Put16(&b[16], camRevision);
    b[18] = fpgaVersion;
    b[19] = fpgaRevision;
    std::copy(mac.begin(), mac.end(), b.begin() + kMacOffset);
    // The addresses start at 26, right after the six MAC bytes, and continue at 30 and 34, ending
    // where the port begins at 38.
    for (size_t i = 0; i < ip.size(); ++i) Put32(&b[26 + 4 * i], ip[i]);
    Put16(&b[38], commandPort);
    return b;
}

std::optional<IdentifyReply> IdentifyReply::Parse(std::span<const uint8_t> d)
{
    // Bytes beyond the fortieth are accepted and ignored.
    if (d.size() < kSize || Get16(d, 0) != DiscoveryRequest::kOpcode) return std::nullopt;
    IdentifyReply reply;
    reply.typeCode = Get16(d, 2);
    reply.dspVersion = Get16(d, 4);
    reply.dspRevision = Get16(d, 6);
    reply.dspMinorRevision = Get16(d, 8);
    reply.protocolVersion = Get16(d, 10);
    reply.protocolRevision = Get16(d, 12);
    reply.camVersion = Get16(d, 14);
    reply.camRevision = Get16(d, 16);
    reply.fpgaVersion = d[18];
    reply.fpgaRevision = d[19];
    std::copy_n(d.begin() + kMacOffset, 6, reply.mac.begin());
    for (size_t i = 0; i < reply.ip.size(); ++i) reply.ip[i] = Get32(d, 26 + 4 * i);
    reply.commandPort = Get16(d, 38);
    return reply;
}
