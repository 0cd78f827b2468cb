#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class ReportFields;

// The records of the K700 table messages, as the receiver lays them out (big-endian words,
// addresses in text order). Each is written into a zero-filled message at its offset and read
// from a reply at the same offset; the receivers' tables fill and take them.

// One of the 16 rows of the content message (write 0x8006, read 0x8007), 30 bytes. On a program
// model it is a row of the video program table; on a PID model only the type (0 for a free row,
// 128 for a forwarded PID) and the PID, in the number's place, are used.
struct K700ContentRow {
    static constexpr size_t kSize = 30;
    static constexpr int kPidColumns = 8;

    uint16_t type = 0;
    uint16_t flags = 0;   // bit 0 all audio, 1 teletext, 2 remove CA descriptors, 3 PMT, 4 SDT, 5 CAT, 6 NIT, 7 TDT
    uint16_t number = 0;  // the program number, or the PID
    std::array<uint8_t, 4> destination{};
    uint16_t port = 0;
    uint16_t ttl = 0;
    std::array<uint16_t, kPidColumns> pids{};

    void WriteTo(std::span<uint8_t> message, size_t offset) const;
    static K700ContentRow ReadFrom(const ReportFields& reply, size_t offset);
};

// One of the 16 rules of the IP remap message (write 0x8009, read 0x800A): 16 bytes in the short
// form, 26 in the extended one, which adds the gateway, the ports and the source remap switch.
struct K700IpRemapRule {
    static constexpr size_t kShortSize = 16;
    static constexpr size_t kExtendedSize = 26;

    uint16_t action = 0;  // 0 no rule, 1 normal, 2 forward, 3 discard
    uint16_t ttl = 0;
    std::array<uint8_t, 4> originalIp{};
    std::array<uint8_t, 4> newIp{};
    std::array<uint8_t, 4> mask{};
    std::array<uint8_t, 4> gateway{};
    uint16_t originalPort = 0;
    uint16_t newPort = 0;
    uint16_t sourceRemap = 0;

    void WriteTo(std::span<uint8_t> message, size_t offset, bool extended) const;
    static K700IpRemapRule ReadFrom(const ReportFields& reply, size_t offset, bool extended);
};

// One of the 64 rows of the fixed-key message (write 0x8015, read 0x8016), 10 bytes: the PID word
// (bits 0-12 the PID, bit 13 an odd key) and the 8 key bytes.
struct K700FixedKeyRow {
    static constexpr size_t kSize = 10;
    static constexpr uint16_t kOddKeyBit = 0x2000;
    static constexpr uint16_t kPidMask = 0x1FFF;

    uint16_t pidWord = 0;
    std::array<uint8_t, 8> key{};

    void WriteTo(std::span<uint8_t> message, size_t offset) const;
    static K700FixedKeyRow ReadFrom(const ReportFields& reply, size_t offset);
};
