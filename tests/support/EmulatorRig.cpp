/*
 * Pairs a receiver under test with an emulated device, so that the two talk over loopback sockets.
 * Each constructor passes on to the next: the first takes the report shape from the setup, the
 * second builds a personality with the setup's ports, and the third creates both ends with one
 * address.
 */
#include "tests/support/EmulatorRig.h"

#include <algorithm>

#include "tests/support/Loopback.h"

namespace testsupport {
namespace {

emulator::TestPersonalityOptions ShapeOf(const TestReceiverSetup& setup)
{
    emulator::TestPersonalityOptions shape;
    shape.reportLength = static_cast<size_t>(setup.reportLength);
    shape.macOffset = static_cast<size_t>(setup.macOffset);
    return shape;
}

}  // namespace

TestReceiverSetup EmulatorRig::DefaultSetup()
{
    TestReceiverSetup setup;
    // The position is the channel number, so the zeros keep their places: channel 1 has no port
    // and the status port lands on channel 8.
    setup.ports = {kCommandPort, 0, 6531, 0, 0, 0, 0, 0, emulator::kStatusRequestPort};
    return setup;
}

EmulatorRig::EmulatorRig(TestReceiverSetup setup) : EmulatorRig(setup, ShapeOf(setup)) {}

// The setup is copied, not moved, into the next constructor, because the lambda reads it too and
// the order in which arguments are evaluated is not fixed.
EmulatorRig::EmulatorRig(TestReceiverSetup setup, emulator::TestPersonalityOptions reportShape)
    : EmulatorRig(setup, [&] {
          reportShape.ports.clear();
          std::ranges::copy_if(setup.ports, std::back_inserter(reportShape.ports),
                               [](uint16_t port) { return port != 0; });
          return std::make_unique<emulator::TestPersonality>(reportShape);
      }())
{
}

EmulatorRig::EmulatorRig(TestReceiverSetup setup, std::unique_ptr<emulator::Personality> personality)
    : address(NextLoopbackAddress()), addressText(net::FormatIPv4(address))
{
    setup.address = addressText;
    emulator::ReceiverConfig config;
    config.address = address;
    // This context serves only to turn the setup's MAC text into bytes.
    CommandAuthContext parsed;
    SetContextMac(parsed, setup.mac);
    config.mac = parsed.mac;
    config.password = "secret";
    config.typeCode = setup.typeCode;
    device = std::make_unique<emulator::EmulatedReceiver>(config, std::move(personality));
    // The setup is moved away here, so everything that reads it has to come earlier.
    receiver = std::make_unique<TestReceiver>(std::move(setup));
}

// The device has to be listening before the receiver opens its connections.
bool EmulatorRig::Start(std::string* error, int openTimeoutMs)
{
    if (!device->Start(error)) return false;
    int code = 0;
    if (receiver->OpenDevice(openTimeoutMs, code)) return true;
    if (error) *error = "OpenDevice failed with code " + std::to_string(code);
    return false;
}

emulator::Bytes EmulatorRig::SignedCommand(size_t length, uint8_t fill) const
{
    emulator::Bytes command(length, fill);
    SignCommandMessage(device->AuthContext(), command.data(), command.size());
    return command;
}

}  // namespace testsupport
