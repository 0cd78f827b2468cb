#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The request for a StatusReport, sent to a receiver's status port.
inline constexpr std::array<uint8_t, 6> StatusRequestBytes = {'G', 'G', 'H', 'H', 'I', 'I'};

// The datagram that asks receivers of the newer generation to identify themselves (also the
// identify opcode of the K700 family): the opcode, a nonce stored low byte first and a plain
// SHA-1 (no key) of those four bytes.
struct DiscoveryRequest {
    static constexpr uint16_t kOpcode = 0x800C;
    static constexpr size_t kSize = 24;

    uint16_t opcode = kOpcode;
    uint16_t nonce = 0;
    std::array<uint8_t, 20> digest{};

    // A request with a fresh nonce from the command nonce generator.
    static DiscoveryRequest Make();
    static DiscoveryRequest Make(uint16_t nonce);
    std::array<uint8_t, kSize> Bytes() const;
    // A datagram of exactly kSize bytes with the opcode and a matching digest; else nothing.
    static std::optional<DiscoveryRequest> Parse(std::span<const uint8_t> datagram);
};

// A receiver's answer to the DiscoveryRequest: 40 bytes, multi-byte fields big-endian,
// addresses in network order (held here in host order).
struct IdentifyReply {
    static constexpr size_t kSize = 40;
    static constexpr size_t kMacOffset = 20;

    uint16_t opcode = DiscoveryRequest::kOpcode;
    uint16_t typeCode = 0;
    uint16_t dspVersion = 0;
    uint16_t dspRevision = 0;
    uint16_t dspMinorRevision = 0;
    uint16_t protocolVersion = 0;
    uint16_t protocolRevision = 0;
    uint16_t camVersion = 0;
    uint16_t camRevision = 0;
    uint8_t fpgaVersion = 0;
    uint8_t fpgaRevision = 0;
    std::array<uint8_t, 6> mac{};
    std::array<uint32_t, 3> ip{};  // RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP
    uint16_t commandPort = 0;

    std::array<uint8_t, kSize> Bytes() const;
    // A datagram of at least kSize bytes that echoes the opcode; else nothing.
    static std::optional<IdentifyReply> Parse(std::span<const uint8_t> datagram);
};
