#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/FakeReceiver.h"

namespace testsupport {

// What a TestReceiver is: its address and MAC, the port of each command channel (0 for a
// channel without a socket), the status port it listens on (none: it has no
// BROADCAST_STATUS_PORT) and the shape of its status report.
struct TestReceiverSetup {
    std::string address;                   // RECEIVER_IP; the status socket binds to it too
    std::string mac = "02-51-73-00-00-01";  // RECEIVER_MAC
    std::vector<uint16_t> ports;           // channel i -> port
    std::optional<uint16_t> statusPort;    // BROADCAST_STATUS_PORT
    int reportLength = 136;
    int macOffset = 34;
    uint8_t typeCode = 0x55;               // byte 32 of its reports
};

// A receiver model for exchanges against the emulator. A datagram is its report when it comes
// from its current or pending RECEIVER_IP and has the report length, the type code at byte 32
// and the current RECEIVER_MAC at the MAC offset; RequestStatus is the status request exchange
// on channel 8, and CheckConnection asks for a report into a scratch buffer.
class TestReceiver : public FakeReceiver {
public:
    explicit TestReceiver(TestReceiverSetup setup);

    bool CheckConnection(int timeoutMs) override;
    bool RequestStatus(uint8_t* buffer, int timeoutMs) override;
    bool CheckReplySender(const std::string& senderIp, std::span<const uint8_t> packet) override;
    int GetCommandPortCount() override { return static_cast<int>(setup_.ports.size()); }
    uint16_t GetCommandPort(int channel, bool pending) override;

    const TestReceiverSetup& Setup() const { return setup_; }

private:
    TestReceiverSetup setup_;
};

// Exchange timing short enough for tests: 4 tries, 1 ms pause, 100 ms reply wait, a 300 ms
// status window and 200 ms for a requested report.
ExchangeTiming ShortTiming();
// ShortTiming with the protocol's 30 ms pause after each send. The emulator's answer is in by the
// end of the pause, so a background exchange (the poll) that gives way to another thread's
// exchange has its answer already and takes it: for tests that count every answer and every try
// while the poll runs beside another thread's exchanges.
ExchangeTiming ShortTimingWithProtocolPause();

}  // namespace testsupport
