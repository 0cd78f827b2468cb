/*
 * Converts the rows of the content, IP remap and fixed-key tables between their structs and the
 * bytes of a message. Each WriteTo has a ReadFrom that uses the same offsets, so a change to one
 * must be made in the other. The offset passed in is where the row starts, and the helpers add
 * each field's place to it.
 */
#include "k700/K700ConfigMessages.h"

#include <algorithm>

#include "core/ReportFields.h"

namespace {

// The offset is not checked: the message must reach at least to offset + 2.
void Put16(std::span<uint8_t> message, size_t offset, uint16_t value)
{
    message[offset] = static_cast<uint8_t>(value >> 8);
    message[offset + 1] = static_cast<uint8_t>(value);
}

void PutBytes(std::span<uint8_t> message, size_t offset, std::span<const uint8_t> bytes)
{
    std::ranges::copy(bytes, message.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::array<uint8_t, 4> Address(const ReportFields& r, size_t offset)
{
    return {r.U8(offset), r.U8(offset + 1), r.U8(offset + 2), r.U8(offset + 3)};
}

}  // namespace

void K700ContentRow::WriteTo(std::span<uint8_t> message, size_t offset) const
{
    Put16(message, offset, type);
    Put16(message, offset + 2, flags);
    Put16(message, offset + 4, number);
    PutBytes(message, offset + 6, destination);
    Put16(message, offset + 10, port);
    Put16(message, offset + 12, ttl);
    // The eighth PID lands at 14 + 2 * 7 = 28 and ends the row at byte 30, which is kSize.
    for (size_t c = 0; c < pids.size(); ++c) Put16(message, offset + 14 + 2 * c, pids[c]);
}

K700ContentRow K700ContentRow::ReadFrom(const ReportFields& r, size_t offset)
{
    K700ContentRow row;
    row.type = r.U16(offset);
    row.flags = r.U16(offset + 2);
    row.number = r.U16(offset + 4);
    row.destination = Address(r, offset + 6);
    row.port = r.U16(offset + 10);
    row.ttl = r.U16(offset + 12);
    for (size_t c = 0; c < row.pids.size(); ++c) row.pids[c] = r.U16(offset + 14 + 2 * c);
    return row;
}

void K700IpRemapRule::WriteTo(std::span<uint8_t> message, size_t offset, bool extended) const
{
    Put16(message, offset, action);
    Put16(message, offset + 2, ttl);
    PutBytes(message, offset + 4, originalIp);
    PutBytes(message, offset + 8, newIp);
    PutBytes(message, offset + 12, mask);
    // The short form is complete at 16 bytes; the fields below would fall beyond kShortSize.
    if (!extended) return;
    PutBytes(message, offset + 16, gateway);
    Put16(message, offset + 20, originalPort);
    Put16(message, offset + 22, newPort);
    Put16(message, offset + 24, sourceRemap);
}

K700IpRemapRule K700IpRemapRule::ReadFrom(const ReportFields& r, size_t offset, bool extended)
{
    K700IpRemapRule rule;
    rule.action = r.U16(offset);
    rule.ttl = r.U16(offset + 2);
    rule.originalIp = Address(r, offset + 4);
    rule.newIp = Address(r, offset + 8);
    rule.mask = Address(r, offset + 12);
    // With the short form the gateway, ports and source remap keep their zero defaults.
    if (!extended) return rule;
    rule.gateway = Address(r, offset + 16);
    rule.originalPort = r.U16(offset + 20);
    rule.newPort = r.U16(offset + 22);
    rule.sourceRemap = r.U16(offset + 24);
    return rule;
}

void K700FixedKeyRow::WriteTo(std::span<uint8_t> message, size_t offset) const
{
    // The odd-key bit travels inside the word: PID 0x0100 with an odd key is 0x2100, sent as 0x21,
    // 0x00.
    Put16(message, offset, pidWord);
    PutBytes(message, offset + 2, key);
}

K700FixedKeyRow K700FixedKeyRow::ReadFrom(const ReportFields& r, size_t offset)
{
    K700FixedKeyRow row;
    row.pidWord = r.U16(offset);
    for (size_t b = 0; b < row.key.size(); ++b) row.key[b] = r.U8(offset + 2 + b);
    return row;
}
