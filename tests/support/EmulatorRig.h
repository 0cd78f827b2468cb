#pragma once

#include <memory>
#include <string>

#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/TestPersonality.h"
#include "tests/support/TestReceiver.h"

namespace testsupport {

// The channels of the default rig: a command channel, a channel without a port and the status
// channel 8 (port 8209).
inline constexpr int kCommandChannel = 0;
inline constexpr int kNoSocketChannel = 1;
inline constexpr int kStatusChannel = 8;
inline constexpr uint16_t kCommandPort = 6519;

// A TestReceiver and the emulated receiver it talks to, on a loopback address of their own.
// The emulator listens on every non-zero port of the setup, reports in the setup's shape (unless
// told otherwise) and knows the password "secret".
class EmulatorRig {
public:
    explicit EmulatorRig(TestReceiverSetup setup = DefaultSetup());
    EmulatorRig(TestReceiverSetup setup, emulator::TestPersonalityOptions reportShape);
    // With a personality of the test's own (it listens on its own ports).
    EmulatorRig(TestReceiverSetup setup, std::unique_ptr<emulator::Personality> personality);

    static TestReceiverSetup DefaultSetup();

    // Starts the emulator and opens the receiver; false, with error filled, when either fails.
    bool Start(std::string* error = nullptr, int openTimeoutMs = 100);

    // A command of length bytes (fill, then the trailer) signed under the emulator's MAC and
    // password; length is at least 22.
    emulator::Bytes SignedCommand(size_t length, uint8_t fill = 0x5A) const;

    uint32_t address;
    std::string addressText;
    std::unique_ptr<emulator::EmulatedReceiver> device;
    std::unique_ptr<TestReceiver> receiver;
};

}  // namespace testsupport
