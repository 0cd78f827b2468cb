/*
 * Builds a zeroed report of the chosen length, then lays the MAC, the type code and the test's own
 * bytes over it in that order.
 */
#include "tests/emulator/TestPersonality.h"

#include <algorithm>

#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {
namespace {

constexpr size_t kTypeCodeOffset = 32;

// Bytes beyond the report's end are dropped, so a short reportLength cannot cause an overrun.
void Put(Bytes& report, size_t offset, std::span<const uint8_t> bytes)
{
    if (offset >= report.size()) return;
    std::copy_n(bytes.begin(), std::min(bytes.size(), report.size() - offset), report.begin() + static_cast<long>(offset));
}

}  // namespace

Bytes TestPersonality::StatusReport(const EmulatedReceiver& receiver) const
{
    Bytes report(options_.reportLength, 0);
    const std::array<uint8_t, 6> mac = receiver.Mac();
    Put(report, options_.macOffset, mac);
    const uint8_t type = static_cast<uint8_t>(receiver.TypeCode() & 0xff);
    Put(report, kTypeCodeOffset, std::span<const uint8_t>(&type, 1));
    // Applied last and by rising offset, so where fields overlap the higher offset wins.
    for (const auto& [offset, bytes] : fields_) Put(report, offset, bytes);
    return report;
}

void TestPersonality::SetReportBytes(size_t offset, const Bytes& bytes) { fields_[offset] = bytes; }

}  // namespace emulator
