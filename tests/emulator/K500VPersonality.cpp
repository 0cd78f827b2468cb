#include "tests/emulator/K500VPersonality.h"

#include "tests/emulator/EmulatedReceiver.h"

namespace emulator {

K500VPersonality::K500VPersonality(SignedFamilyState state, K500VState own)
    : SignedFamilyPersonality(SignedFamily::K500, state), own_(own)
{
}

// The K500's report cut to its head; with the marker, the demodulator's lock is bit 0 of byte 67
// and the carrier to noise is given in tenths of a dB.
Bytes K500VPersonality::StatusReport(const EmulatedReceiver& receiver) const
{
    Bytes report = SignedFamilyPersonality::StatusReport(receiver);
    report.resize(kReportLength);
    const SignedFamilyState& state = State();
    if (own_.marker) {
        Put16(report, 80, 0x5555);
        report[67] = state.locked ? 0x01 : 0x00;
        Put16(report, 72, state.carrierToNoise / 10);
    }
    report[66] = 21;  // code rate 3/4
    report[99] = own_.camState;
    return report;
}

Bytes K500VPersonality::Content(const Request& request) const
{
    Bytes reply(kContentLength, 0);
    Put16(reply, 0, Get16(request.bytes, 0));
    Put16(reply, 2, own_.streamMode);
    Put32(reply, 4, own_.streamIp);
    Put16(reply, 8, own_.streamPort);
    for (size_t i = 0; i < own_.programs.size(); ++i) {
        Put16(reply, 10 + 8 * i, own_.programs[i].number);
        Put32(reply, 12 + 8 * i, own_.programs[i].address);
        Put16(reply, 16 + 8 * i, own_.programs[i].port);
    }
    return reply;
}

std::optional<Bytes> K500VPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    switch (request.port) {
    case kContentPort:
        if (request.bytes.size() != kContentLength || Get16(request.bytes, 0) != 1) return std::nullopt;
        return Content(request);
    case kStatusRequestPort:
    case kNetworkPort:
    case kRfPort:
    case kPasswordPort:
    case kRebootPort: return SignedFamilyPersonality::Handle(receiver, request);
    default: return std::nullopt;
    }
}

void K500VPersonality::Tick(EmulatedReceiver& receiver, std::chrono::steady_clock::time_point now)
{
    if (own_.statusTo == 0 || now < nextReport_) return;
    ++State().reports;
    receiver.SendStatusReport(own_.statusTo, State().broadcastPort);
    nextReport_ = now + own_.statusEvery;
}

}  // namespace emulator
