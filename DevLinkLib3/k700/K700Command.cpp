/*
 * Lays a command out in one byte vector, from the code at the front to the nonce and tag at the
 * back. A caller constructs the message, fills Body and then calls Sign, which has to come last
 * because the tag covers the fields before it. CamFrame::Make fills the body itself and leaves the
 * signing to its caller.
 */
#include "k700/K700Command.h"

#include <algorithm>

#include "core/SecureWipe.h"

namespace {

void PutWord(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

}  // namespace

K700Command::K700Command(K700Opcode opcode, size_t size) : K700Command(static_cast<uint16_t>(opcode), size) {}

// A size under 24 is raised to 24, which keeps the subtraction in Body from wrapping below zero.
K700Command::K700Command(uint16_t firstWord, size_t size) : bytes_(std::max(size, kPlainSize), 0)
{
    PutWord(bytes_.data(), firstWord);
}

K700Command::~K700Command() { SecureWipe(bytes_.data(), bytes_.size()); }

std::span<uint8_t> K700Command::Body()
{
    // A 40-byte message leaves 40 - 24 = 16 body bytes, at 2-17.
    return std::span<uint8_t>(bytes_).subspan(kHeaderSize, bytes_.size() - kPlainSize);
}

std::span<const uint8_t> K700Command::Body() const
{
    return std::span<const uint8_t>(bytes_).subspan(kHeaderSize, bytes_.size() - kPlainSize);
}

void K700Command::Sign(const CommandAuthContext& context) { Sign(context, NextCommandNonce()); }

void K700Command::Sign(const CommandAuthContext& context, uint16_t nonce)
{
    SignCommandMessage(context, bytes_.data(), bytes_.size(), nonce);
}

uint16_t K700Command::FirstWord() const { return static_cast<uint16_t>(bytes_[0] << 8 | bytes_[1]); }

uint16_t K700Command::Nonce() const
{
    const size_t at = bytes_.size() - kCommandTrailerSize;
    return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
}

std::span<const uint8_t> K700Command::Tag() const
{
    return std::span<const uint8_t>(bytes_).last(kCommandTagSize);
}

bool K700Reply::Answers(std::span<const uint8_t> datagram, uint16_t firstWord)
{
    return datagram.size() >= 2 && datagram[0] == (firstWord >> 8) && datagram[1] == (firstWord & 0xFF);
}

std::optional<K700Command> CamFrame::Make(CamOpcode opcode, std::span<const uint8_t> apdu)
{
    if (apdu.size() > kApduCapacity) return std::nullopt;
    K700Command frame(static_cast<uint16_t>(opcode), kSize);
    const std::span<uint8_t> body = frame.Body();
    PutWord(body.data(), static_cast<uint16_t>(apdu.size()));
    // Body starts at message byte 2, so the APDU goes to body offset 4 - 2 = 2, behind its length
    // word.
    std::copy(apdu.begin(), apdu.end(), body.begin() + (kApduOffset - K700Command::kHeaderSize));
    return frame;
}
