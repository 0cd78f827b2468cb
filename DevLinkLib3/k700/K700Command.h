#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/CommandAuth.h"

// The messages a K700 receiver takes on its command port. Every one starts with a 16-bit code,
// big-endian; the receiver answers with a datagram that starts with the same code.
enum class K700Opcode : uint16_t {
    WriteRfSettings = 0x8000,
    WriteNetworkSettings = 0x8001,
    GetStatus = 0x8002,
    ChangePassword = 0x8003,
    GuardedReset = 0x8004,
    ReadVideoPrograms = 0x8005,
    WriteContent = 0x8006,
    ReadContent = 0x8007,
    ReadProgramGuide = 0x8008,
    WriteIpRemap = 0x8009,
    ReadIpRemap = 0x800A,
    Reboot = 0x800B,
    Identify = 0x800C,  // the DiscoveryRequest: the only message not signed under the login
    ReadRfSettings = 0x800D,
    ReadNetworkSettings = 0x800E,
    WriteFixedKeys = 0x8015,
    ReadFixedKeys = 0x8016,
};

// The first word of a CamFrame: what the receiver does with the frame's APDU.
enum class CamOpcode : uint16_t {
    ReadMmiObject = 5,    // read the MMI object the module has waiting
    PassApdu = 6,         // hand the APDU to the module
    ReadCamIdentity = 7,  // read the module's manufacturer and product names
};

// A signed K700 message of N bytes: the code (big-endian), the body, a 16-bit nonce stored low
// byte first at N - 22, and at N - 20 the keyed tag over every byte before it. The body starts
// zero-filled; the builder writes its fields. A retry sends the same bytes again. The bytes
// are wiped when the message goes (a body may carry key material).
class K700Command {
public:
    static constexpr size_t kHeaderSize = 2;
    static constexpr size_t kPlainSize = kHeaderSize + kCommandTrailerSize;  // 24: a request without a body

    // A message of `size` bytes (at least kPlainSize) for the opcode.
    K700Command(K700Opcode opcode, size_t size);
    // A message that starts with any code (a CamFrame starts with its CamOpcode).
    K700Command(uint16_t firstWord, size_t size);
    ~K700Command();
    K700Command(const K700Command& other) = default;
    K700Command& operator=(const K700Command& other) = default;
    K700Command(K700Command&& other) noexcept = default;
    K700Command& operator=(K700Command&& other) noexcept = default;

    std::span<uint8_t> Body();
    std::span<const uint8_t> Body() const;

    // Writes the nonce and the tag under (a copy of) the context; a fresh nonce unless one is given.
    void Sign(const CommandAuthContext& context);
    void Sign(const CommandAuthContext& context, uint16_t nonce);

    uint16_t FirstWord() const;
    uint16_t Nonce() const;
    std::span<const uint8_t> Tag() const;
    std::span<const uint8_t> Bytes() const { return bytes_; }
    const uint8_t* Data() const { return bytes_.data(); }
    int Size() const { return static_cast<int>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
};

// A K700 receiver's answer: bytes 0-1 echo the code of the request, the body follows; no nonce,
// no tag (answers are not authenticated).
struct K700Reply {
    // Whether the datagram answers a message whose first word is `firstWord`.
    static bool Answers(std::span<const uint8_t> datagram, uint16_t firstWord);
    static bool Answers(std::span<const uint8_t> datagram, K700Opcode opcode)
    {
        return Answers(datagram, static_cast<uint16_t>(opcode));
    }
};

// The frame that carries an APDU to the conditional-access module: 1050 bytes, signed like a
// K700Command. Bytes 0-1 the CamOpcode, 2-3 the APDU length (big-endian), 4-1027 the APDU
// zero-filled beyond its length, 1028-1029 the nonce, 1030-1049 the tag.
struct CamFrame {
    static constexpr size_t kSize = 1050;
    static constexpr size_t kApduOffset = 4;
    static constexpr size_t kApduCapacity = 1024;

    // The frame, still to be signed; nothing for an APDU beyond kApduCapacity bytes.
    static std::optional<K700Command> Make(CamOpcode opcode, std::span<const uint8_t> apdu = {});
};
