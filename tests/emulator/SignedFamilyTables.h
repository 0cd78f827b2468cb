#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tests/emulator/Personality.h"

namespace emulator {

// Big-endian fields of the signed-command messages.
inline void Put16(Bytes& bytes, size_t offset, int value)
{
    bytes[offset] = static_cast<uint8_t>((value >> 8) & 0xff);
    bytes[offset + 1] = static_cast<uint8_t>(value & 0xff);
}

inline void Put32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline uint16_t Get16(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

inline uint32_t Get32(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint32_t>(Get16(bytes, offset)) << 16 | Get16(bytes, offset + 2);
}

// The configuration tables a K500 or K40-plus receiver keeps, in the form its messages carry them.
struct SignedFamilyTables {
    struct Destination {
        uint32_t address = 0;
        uint16_t port = 0;
    };
    struct MiniPatEntry {
        uint16_t program = 0;
        uint16_t pmtPid = 0;
    };
    struct FixedKey {
        uint16_t pidWord = 0x1FFF;  // bit 13: the odd key
        std::array<uint8_t, 8> key{};
    };
    struct RemapRule {
        uint16_t action = 0;
        uint16_t ttl = 0;
        uint32_t original = 0;
        uint32_t replacement = 0;
        uint32_t mask = 0;
    };

    SignedFamilyTables() { pidWords.fill(0x1FFF); }

    std::array<uint16_t, 32> pidWords;  // as written: flag bits and the whole-stream mark included
    std::array<uint16_t, 32> masks{};
    std::array<Destination, 16> destinations{};
    std::array<MiniPatEntry, 16> miniPat{};
    std::array<uint16_t, 16> caPrograms{};
    std::array<uint16_t, 16> caStates{};  // decoding state of each CA program; reported, never written
    uint16_t camWatchdog = 0;
    std::array<FixedKey, 64> fixedKeys{};  // deciphered
    uint16_t ipRemapEnable = 0;
    std::array<RemapRule, 16> rules{};
    uint8_t cipherVersion = 0;
    uint8_t cipherIterations = 1;
    std::array<uint8_t, 64> cipherKey{};  // the output-encryption key last loaded
    int keysLoaded = 0;                   // output-encryption writes that carried a new key
    uint32_t serverAddress = 0;
    uint16_t serverPort = 0;
};

// The configuration messages on the receiver's side, by command channel: PID table (3), mini PAT
// (0), CA programs (1), CAM watchdog (13), fixed keys (9), IP remap (10), output encryption (17)
// and its server (18). A read is a request of the write's length with the read type word (0 for
// output encryption, else 1); a write carries type 2 (or 1, output encryption with a new key).
// Anything else on these channels is Malformed (the receiver stays silent); None: not one of them.
enum class ConfigRequest { None, Malformed, Read, Write };
ConfigRequest ClassifyConfigRequest(int channel, std::span<const uint8_t> datagram);
// Takes a write message into the tables (the fixed keys deciphered).
void TakeConfigWrite(SignedFamilyTables& tables, int channel, std::span<const uint8_t> message);
// The reply to a read: the write's layout filled from the tables (66 bytes for the CA programs,
// with their states), nonce and tag zero.
Bytes ConfigReadReply(const SignedFamilyTables& tables, int channel);

}  // namespace emulator
