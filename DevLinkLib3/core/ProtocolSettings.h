#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Values the console shares with the receivers' firmware. The two keys, the reboot guard word, the
// loader's query tag and the fixed-key test words are settings: the defaults below are the
// firmware's, and SetProtocolSettings replaces them for the whole library. Nothing prints, logs or
// shows them.

inline constexpr uint8_t kTagInnerPad = 0x36;          // keyed tag, inner hash
inline constexpr uint8_t kTagOuterPad = 0x5C;          // keyed tag, outer hash
inline constexpr int kKeyDerivationRounds = 32;        // rounds after the first digest
inline constexpr uint32_t kScramblerKeyStep = 0x9E3779B9;  // added to each key word per block

// Bytes 0-3 of the guarded reset message: two 16-bit words, each stored low byte first.
inline constexpr uint16_t kResetGuardFirst = 0x5A5A;
inline constexpr uint16_t kResetGuardSecond = 0xA5A5;

constexpr size_t kProtocolKeySize = 16;
constexpr size_t kBootloaderQueryTagSize = 9;

struct ProtocolSettings {
    // Working key of the fixed-key table scrambler at its first block.
    std::array<uint8_t, kProtocolKeySize> scramblerBaseKey = {
        0x4B, 0x65, 0x79, 0x53, 0x63, 0x72, 0x61, 0x6D, 0x62, 0x6C, 0x65, 0x72, 0x42, 0x61, 0x73, 0x65};
    // Key under which a password-change message is enciphered.
    std::array<uint8_t, kProtocolKeySize> passwordChangeKey = {
        0x50, 0x61, 0x73, 0x73, 0x77, 0x6F, 0x72, 0x64, 0x43, 0x68, 0x61, 0x6E, 0x67, 0x65, 0x4B, 0x31};
    // Bytes 0-3 of the reboot message of every family: the receiver restarts only on these.
    std::array<uint8_t, 4> rebootGuardWord = {0x52, 0x42, 0x4F, 0x54};
    // Bytes 0-8 of the query a receiver's loader answers during a firmware download ("BOOTQUERY").
    std::array<uint8_t, kBootloaderQueryTagSize> bootloaderQueryTag = {0x42, 0x4F, 0x4F, 0x54, 0x51,
                                                                       0x55, 0x45, 0x52, 0x59};
    // The test entry of the fixed-key dialogs: the first word typed as the odd key and the second as
    // the even key fill the receiver's free fixed-key rows for its self-test. Either word empty
    // turns the entry off.
    std::string fixedKeyOddTestWord = "GAMMA";
    std::string fixedKeyEvenTestWord = "SIGMA";

    ProtocolSettings() = default;
    ProtocolSettings(const ProtocolSettings&) = default;
    ProtocolSettings& operator=(const ProtocolSettings&) = default;
    ~ProtocolSettings();  // wipes the keys and test words of this copy
};

// A copy of the settings in force (thread-safe).
ProtocolSettings GetProtocolSettings();
// Replaces the settings in force (thread-safe); every later scramble or password change uses them.
void SetProtocolSettings(const ProtocolSettings& settings);
