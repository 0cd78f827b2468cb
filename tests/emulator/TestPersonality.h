#pragma once

#include <map>

#include "tests/emulator/Personality.h"

namespace emulator {

// A receiver of no particular family: it answers the status request with a report of a chosen
// length carrying the MAC at a chosen offset and the type code's low byte at byte 32, and echoes
// every correctly signed command. Tests set further report bytes as its state.
struct TestPersonalityOptions {
    std::vector<uint16_t> ports = {kStatusRequestPort};
    size_t reportLength = 136;
    size_t macOffset = 34;
};

class TestPersonality : public Personality {
public:
    explicit TestPersonality(TestPersonalityOptions options = {}) : options_(std::move(options)) {}

    std::vector<uint16_t> Ports() const override { return options_.ports; }
    Bytes StatusReport(const EmulatedReceiver& receiver) const override;

    // Bytes the report carries at the offset from now on (cut off at the report's end).
    void SetReportBytes(size_t offset, const Bytes& bytes);

private:
    TestPersonalityOptions options_;
    std::map<size_t, Bytes> fields_;
};

}  // namespace emulator
