/*
 * Builds on the K500 family's behaviour, replacing its status report and adding the content,
 * program list, guide and reset messages. Handle sorts requests by port, passes the shared
 * settings ports to the base class and leaves other ports unanswered. The messages work on own_: a
 * content write sets the programs, and the program list then looks each one up among the services
 * by its number. Tick sends the report unasked while a destination is set.
 */
#include "tests/emulator/K500VPersonality.h"

#include <algorithm>

#include "core/ProtocolSettings.h"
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
    // Fixes the length at 136 bytes, so the offsets written below are in range whatever length the
    // base report had.
    report.resize(kReportLength);
    const SignedFamilyState& state = State();
    // Without the marker, bytes 67, 72-73 and 80-81 keep what the base class wrote.
    if (own_.marker) {
        Put16(report, 80, 0x5555);
        report[67] = state.locked ? 0x01 : 0x00;
        // The state holds the ratio ten times finer than this layout sends it: 1050 goes out as
        // 105.
        Put16(report, 72, state.carrierToNoise / 10);
    }
    report[66] = 21;  // code rate 3/4
    report[99] = own_.camState;
    return report;
}

Bytes K500VPersonality::Content(const Request& request) const
{
    Bytes reply(kContentLength, 0);
    // Repeats the command word of the request, which Handle has checked to be 1.
    Put16(reply, 0, Get16(request.bytes, 0));
    Put16(reply, 2, own_.streamMode);
    Put32(reply, 4, own_.streamIp);
    Put16(reply, 8, own_.streamPort);
    // Each program takes eight bytes: number, address, port. The twelfth starts at 98 and ends at
    // 105, and the bytes after it stay zero.
    for (size_t i = 0; i < own_.programs.size(); ++i) {
        Put16(reply, 10 + 8 * i, own_.programs[i].number);
        Put32(reply, 12 + 8 * i, own_.programs[i].address);
        Put16(reply, 16 + 8 * i, own_.programs[i].port);
    }
    return reply;
}

// Reads the layout that Content writes, so a later read returns what was written. The caller must
// have checked the length, as the last program reaches byte 105. All twelve programs are replaced,
// including those sent as zero.
void K500VPersonality::TakeContent(std::span<const uint8_t> message)
{
    own_.streamMode = Get16(message, 2);
    own_.streamIp = Get32(message, 4);
    own_.streamPort = Get16(message, 8);
    for (size_t i = 0; i < own_.programs.size(); ++i)
        own_.programs[i] = {Get16(message, 10 + 8 * i), Get32(message, 12 + 8 * i), Get16(message, 16 + 8 * i)};
}

// Gives the first service with the id, or null when there is none. The pointer leads into
// own_.services and holds only until that vector changes.
const K500VState::Service* K500VPersonality::ServiceOf(uint16_t id) const
{
    const auto service = std::ranges::find(own_.services, id, &K500VState::Service::id);
    return service == own_.services.end() ? nullptr : &*service;
}

// A record for each program it forwards; what the stream tells of a program comes from its service.
Bytes K500VPersonality::ProgramList() const
{
    Bytes reply(kProgramListLength, 0);
    for (size_t r = 0; r < own_.programs.size(); ++r) {
        // Twelve records of 112 bytes make up the 1344; the record of program 3 starts at 336.
        const size_t at = 112 * r;
        const uint16_t number = own_.programs[r].number;
        Put16(reply, at, number);
        // Number 0 marks an unused program. Its record stays zero, while a number without a
        // service leaves a record with the number alone.
        const K500VState::Service* service = number != 0 ? ServiceOf(number) : nullptr;
        if (!service) continue;
        const uint16_t words[] = {service->scrambled ? uint16_t{1} : uint16_t{0}, service->caSystemId, service->pmtPid,
                                  service->pmtVersion, service->streamType, service->videoPid, service->pcrPid};
        // The seven words fill bytes 2 to 15 of the record, right up to the audio PIDs at 16.
        for (size_t w = 0; w < std::size(words); ++w) Put16(reply, at + 2 + 2 * w, words[w]);
        // Sixteen tracks fill the record exactly, with PIDs in bytes 16 to 47 and four bytes each
        // of language and type in 48 to 111. A seventeenth PID would overwrite the first language.
        for (size_t k = 0; k < service->audio.size() && k < 16; ++k) {
            const K500VState::Audio& audio = service->audio[k];
            Put16(reply, at + 16 + 2 * k, audio.pid);
            for (size_t c = 0; c < 3 && c < audio.language.size(); ++c)
                reply[at + 48 + 4 * k + c] = static_cast<uint8_t>(audio.language[c]);
            reply[at + 51 + 4 * k] = audio.type;
        }
    }
    return reply;
}

// A page of servicesPerPage services as a service description section: its length L at 8-9, the
// page count at 12-13, the service loop from 25 (L - 15 bytes), then four bytes of check sum.
std::optional<Bytes> K500VPersonality::GuidePage(uint16_t page) const
{
    // Pages given as they stand take precedence, and the services are then not consulted at all.
    if (!own_.guidePages.empty()) {
        if (page < own_.guidePages.size()) return own_.guidePages[page];
        if (own_.repeatLastGuidePage) return own_.guidePages.back();
        return std::nullopt;
    }
    // At least one service a page avoids a division by zero below. The page count rounds up, so 17
    // services at 8 a page make 3 pages, the last with one service. An empty list still makes one
    // page, with an empty loop.
    const size_t perPage = std::max<size_t>(1, own_.servicesPerPage);
    const size_t pages = std::max<size_t>(1, (own_.services.size() + perPage - 1) / perPage);
    if (page >= pages) return std::nullopt;
    Bytes loop;
    for (size_t i = page * perPage; i < std::min(own_.services.size(), (page + 1) * perPage); ++i) {
        const K500VState::Service& service = own_.services[i];
        Bytes descriptor = {0x48, 0, 0x01, static_cast<uint8_t>(service.provider.size())};
        descriptor.insert(descriptor.end(), service.provider.begin(), service.provider.end());
        descriptor.push_back(static_cast<uint8_t>(service.name.size()));
        descriptor.insert(descriptor.end(), service.name.begin(), service.name.end());
        // Filled in last because it counts what follows the first two bytes. Provider AB and name
        // News make 11 bytes, so this becomes 9.
        descriptor[1] = static_cast<uint8_t>(descriptor.size() - 2);
        const size_t entry = loop.size();
        loop.resize(entry + 5);
        Put16(loop, entry, service.id);
        loop[entry + 2] = 0xfc;
        const size_t length = descriptor.size();
        // The descriptor length is split over two bytes, its top four bits sharing this one with
        // the scrambled flag. For 11 bytes, a scrambled service gives 0x90 here and 0x0b next.
        loop[entry + 3] = static_cast<uint8_t>(0x80 | (service.scrambled ? 0x10 : 0) | ((length >> 8) & 0x0f));
        loop[entry + 4] = static_cast<uint8_t>(descriptor.size() & 0xff);
        loop.insert(loop.end(), descriptor.begin(), descriptor.end());
    }
    Bytes reply(25, 0);
    reply[0] = 0x42;
    // The length counts 15 bytes besides the loop. One service with an 11-byte descriptor makes a
    // loop of 16 and a length of 31, in a reply of 45 bytes.
    Put16(reply, 8, static_cast<int>(15 + loop.size()));
    Put16(reply, 12, static_cast<int>(pages));
    reply.insert(reply.end(), loop.begin(), loop.end());
    // The four check sum bytes are left zero; none is computed.
    reply.resize(reply.size() + 4, 0);
    return reply;
}

std::optional<Bytes> K500VPersonality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    switch (request.port) {
    case kContentPort:
        if (bytes.size() != kContentLength) return std::nullopt;
        if (Get16(bytes, 0) == 1) return Content(request);
        if (Get16(bytes, 0) != 2) return std::nullopt;
        TakeContent(bytes);
        return Echo(request);
    case kProgramListPort:
        if (bytes.size() != 24 || Get16(bytes, 0) != 1) return std::nullopt;
        return ProgramList();
    case kGuidePort:
        if (bytes.size() != 26 || Get16(bytes, 0) != 0x42) return std::nullopt;
        // Pages count from 0, and a page past the end gets silence unless the last one is set to
        // repeat.
        return GuidePage(Get16(bytes, 2));
    case kResetPort:
        // The two guard words, each low byte first.
        if (bytes.size() != 26 || bytes[0] != (kResetGuardFirst & 0xff) || bytes[1] != (kResetGuardFirst >> 8) ||
            bytes[2] != (kResetGuardSecond & 0xff) || bytes[3] != (kResetGuardSecond >> 8))
            return std::nullopt;
        ++own_.factoryResets;
        return Echo(request);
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
    // nextReport_ starts at the clock's epoch, so the first tick with a destination normally sends
    // at once.
    if (own_.statusTo == 0 || now < nextReport_) return;
    ++State().reports;
    receiver.SendStatusReport(own_.statusTo, State().broadcastPort);
    // Counted from this tick and not from the time that was due, so a late tick delays the next
    // report and missed ones are not made up.
    nextReport_ = now + own_.statusEvery;
}

}  // namespace emulator
