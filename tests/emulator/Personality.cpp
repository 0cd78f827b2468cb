/*
 * Supplies what a family inherits when it overrides nothing. One exact test for the status request
 * decides both whether a tag is needed and whether the answer is a report or an echo, so the two
 * choices cannot disagree.
 */
#include "tests/emulator/Personality.h"

#include <algorithm>

#include "core/CommandAuth.h"
#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {

bool Personality::IsStatusRequest(const Request& request)
{
    // Port, length and content must all match: the same six bytes on another port, or with a
    // seventh byte, need a tag and get an echo.
    return request.port == kStatusRequestPort &&
           std::ranges::equal(request.bytes, std::span<const uint8_t>(kStatusRequest));
}

bool Personality::NeedsTag(const Request& request) const { return !IsStatusRequest(request); }

bool Personality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    if (request.bytes.size() < kCommandTrailerSize) return false;
    CommandAuthContext context = receiver.AuthContext();
    return HmacSha1Verify(context, request.bytes.data(), request.bytes.size());
}

std::optional<Bytes> Personality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    if (IsStatusRequest(request)) return StatusReport(receiver);
    return Echo(request);
}

bool Personality::Reboots(const Request&) const { return false; }

std::optional<IdentifyReply> Personality::CurrentIdentity() const { return std::nullopt; }

void Personality::Tick(EmulatedReceiver&, std::chrono::steady_clock::time_point) {}

}  // namespace emulator
