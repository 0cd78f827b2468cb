/*
 * Emulates a receiver that takes all its commands on one port and tells them apart by length and
 * leading opcode. Handle answers identify and status requests itself, passes frames of the CAM
 * length to Cam and opcodes 0x8000-0x80FF to Opcode, and echoes the rest; Opcode in turn hands
 * tables, program details, guide sections and network settings to their own methods. They all work
 * on state_, so a write shows in the next read and a test can inspect what was asked. An empty
 * optional means the receiver stays silent. A network write also changes the port that Handle and
 * Ports go by.
 */
#include "tests/emulator/K700Personality.h"

#include <algorithm>

#include "core/CommandAuth.h"
#include "k700/K700ModelTable.h"

#include "tests/emulator/DiscoveryPersonality.h"
#include "tests/emulator/EmulatedReceiver.h"
#include "tests/emulator/SignedCommandHandling.h"
#include "tests/emulator/SignedFamilyTables.h"

namespace emulator {
namespace {

bool IsIdentify(const Request& request) { return DiscoveryRequest::Parse(request.bytes).has_value(); }

enum : uint16_t {
    kWriteRf = 0x8000,
    kWriteNetwork = 0x8001,
    kChangePassword = 0x8003,
    kFactoryReset = 0x8004,
    kProgramDetails = 0x8005,
    kWriteContent = 0x8006,
    kReadContent = 0x8007,
    kProgramGuide = 0x8008,
    kWriteRemap = 0x8009,
    kReadRemap = 0x800A,
    kReboot = 0x800B,
    kReadRf = 0x800D,
    kReadNetwork = 0x800E,
    kWriteFixedKeys = 0x8015,
    kReadFixedKeys = 0x8016,
};

// The request sizes cover the whole message: the 2-byte opcode, the body and 22 bytes after it. A
// content write is 2 + 488 + 22 = 512, an RF write 2 + 18 + 22 = 42, and a plain read has no body,
// 2 + 22 = 24. A change to a body in K700State has to be matched here, as the copies take their
// length from the state.
constexpr size_t kContentWriteSize = 512;
constexpr size_t kRemapShortWriteSize = 282;
constexpr size_t kRemapExtendedWriteSize = 442;
constexpr size_t kFixedKeySize = 664;
constexpr size_t kFixedKeyRows = 64;
constexpr size_t kQuerySize = 28;
constexpr size_t kGuideReplySize = 1048;

constexpr size_t kPlainSize = 24;
constexpr size_t kRfWriteSize = 42;
constexpr size_t kNetworkWriteSize = 40;
constexpr size_t kPasswordChangeSize = 40;

bool Is(const Request& request, uint16_t opcode, size_t size)
{
    // The length is compared first, so the opcode is not read from an empty message.
    return request.bytes.size() == size && Get16(request.bytes, 0) == opcode;
}

bool IsPasswordChange(const Request& request) { return Is(request, kChangePassword, kPasswordChangeSize); }

// The new password of a password change: bytes 2-17 deciphered, the receiver's MAC at 2-7, zero
// at 8-9, and the tag good under the new password; nothing otherwise.
std::optional<std::string> NewK700Password(const EmulatedReceiver& receiver, const Request& request)
{
    if (!IsPasswordChange(request)) return std::nullopt;
    return NewPassword(receiver, request.bytes, kPasswordChangeSize, 2);
}

// An 8-byte total: four words, the least significant first.
void PutTotal(Bytes& report, size_t offset, uint64_t value)
{
    // With 120000 (0x1D4C0) the words are 0xD4C0, 1, 0 and 0, each at the next even offset.
    for (size_t word = 0; word < 4; ++word) Put16(report, offset + 2 * word, static_cast<int>(value >> (16 * word)));
}

}  // namespace

// After a network write this names the new port, so a list fetched earlier no longer holds.
std::vector<uint16_t> K700Personality::Ports() const { return {state_.commandPort}; }

IdentifyReply K700Personality::Identity() const
{
    IdentifyReply identity = state_.identity;
    // The port inside state_.identity is not kept up to date; the copy gets the one in force.
    identity.commandPort = state_.commandPort;
    return identity;
}

Bytes K700Personality::StatusReport(const EmulatedReceiver&) const
{
    // Zero-filled, so fields not set below read as zero. The last total starts at 86 and ends
    // exactly at the report's 94 bytes.
    Bytes report(kReportSize, 0);
    Put16(report, 0, kStatusOpcode);
    Put16(report, 2, state_.lockWord);
    Put16(report, 4, state_.frequencyOffset);
    Put16(report, 6, state_.lockedSymbolRate);
    report[8] = static_cast<uint8_t>(state_.signalType);  // low byte first
    report[9] = static_cast<uint8_t>(state_.signalType >> 8);
    Put16(report, 10, state_.codeRateIndex);
    Put16(report, 12, state_.modcod);
    Put16(report, 14, state_.modulation);
    Put16(report, 16, state_.pilots ? 1 : 0);
    Put16(report, 18, state_.shortFrames ? 1 : 0);
    Put16(report, 22, state_.inverted ? 1 : 0);
    Put16(report, 24, state_.level);
    Put16(report, 26, state_.carrierToNoise);
    Put32(report, 28, state_.viterbiRate);
    Put32(report, 32, state_.ldpcRate);
    report[39] = state_.camState;
    report[40] = state_.mmiWaiting ? 0x80 : 0;
    report[41] = state_.camKind;
    Put16(report, 44, state_.lnbFault ? 0x8000 : 0);
    // Widened to 64 bits before the multiplications; in 32 bits the first total would wrap at
    // 3,579,140 reports. The totals are computed from the count alone, so they grow by the same
    // step with each status request.
    const uint64_t n = state_.reports;
    PutTotal(report, 46, n * 1200);  // DVB packets accepted
    PutTotal(report, 54, 0);         // uncorrectable
    PutTotal(report, 62, n * 900);   // MPE packets
    PutTotal(report, 70, n * 250);   // Ethernet out
    PutTotal(report, 78, n * 12);    // Ethernet in
    PutTotal(report, 86, 0);         // receive errors
    return report;
}

// The identify opcode is a DiscoveryRequest, with a plain digest and no tag.
bool K700Personality::NeedsTag(const Request& request) const { return !IsIdentify(request); }

// A password change is signed under the new password and enciphered afterwards.
bool K700Personality::Authenticate(EmulatedReceiver& receiver, const Request& request)
{
    // Only whether the password deciphers and verifies matters here; the receiver keeps its old
    // one until Opcode adopts the new.
    if (IsPasswordChange(request)) return NewK700Password(receiver, request).has_value();
    return Personality::Authenticate(receiver, request);
}

bool K700Personality::Reboots(const Request& request) const
{
    // The same port, opcode and length that lead Opcode to count a reboot, but tested here without
    // changing any state.
    return request.port == state_.commandPort && Is(request, kReboot, kPlainSize);
}

std::optional<Bytes> K700Personality::Handle(EmulatedReceiver& receiver, const Request& request)
{
    if (request.port != state_.commandPort) return std::nullopt;
    if (IsIdentify(request)) return IdentifyReplyFor(Identity(), receiver);
    if (request.bytes.size() == 24 && Get16(request.bytes, 0) == kStatusOpcode) {
        // Counted before the report is built, so the first answer already shows 1200 accepted
        // packets. Calling StatusReport directly leaves the totals where they are.
        ++state_.reports;
        return StatusReport(receiver);
    }
    // The length alone decides, and it is tested before the opcode range, so a frame of 1050 bytes
    // goes to Cam whatever its first word. Cam relies on this length for its reads.
    if (request.bytes.size() == kCamFrameSize) return Cam(request);
    // The mask keeps the high byte: 0x8015 passes, 0x8100 is echoed below. The length test comes
    // first because Opcode reads the first word without checking again.
    if (request.bytes.size() >= 2 && (Get16(request.bytes, 0) & 0xFF00) == 0x8000) return Opcode(receiver, request);
    return Echo(request);
}

std::optional<Bytes> K700Personality::Opcode(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    // Recorded before any length check, so a message that is then met with silence still appears
    // in the list.
    state_.opcodes.push_back(Get16(bytes, 0));
    // Returns ahead of the switch, so an opcode listed as unanswered is recorded but changes no
    // setting, table or counter.
    if (std::ranges::count(state_.unansweredOpcodes, Get16(bytes, 0)) > 0) return std::nullopt;
    switch (Get16(bytes, 0)) {
    case kWriteContent:
    case kReadContent:
    case kWriteRemap:
    case kReadRemap:
    case kWriteFixedKeys:
    case kReadFixedKeys: return Tables(request);
    case kProgramDetails: return ProgramDetails(request);
    case kProgramGuide: return GuideSection(request);
    case kWriteRf:
        // Exactly 42 bytes, so the 18 copied from offset 2 lie within the message. The block is
        // kept raw and read back unchanged.
        if (bytes.size() != kRfWriteSize) return std::nullopt;
        std::copy_n(bytes.begin() + 2, state_.rfSettings.size(), state_.rfSettings.begin());
        return Echo(request);
    case kReadRf: {
        if (bytes.size() != kPlainSize) return std::nullopt;
        Bytes reply(2 + state_.rfSettings.size(), 0);
        Put16(reply, 0, kReadRf);
        std::ranges::copy(state_.rfSettings, reply.begin() + 2);
        return reply;
    }
    case kWriteNetwork: return TakeNetworkSettings(receiver, request);
    case kReadNetwork: {
        if (bytes.size() != kPlainSize) return std::nullopt;
        // Laid out like bytes 0-17 of the network write. The address comes from the receiver
        // itself, because state_ has no copy that follows a move.
        Bytes reply(18, 0);
        Put16(reply, 0, kReadNetwork);
        Put32(reply, 2, receiver.Address());
        Put32(reply, 6, state_.identity.ip[1]);
        Put32(reply, 10, state_.identity.ip[2]);
        Put16(reply, 14, state_.commandPort);
        Put16(reply, 16, state_.networkFlags);
        return reply;
    }
    case kChangePassword: {
        // Deciphered a second time, since Authenticate keeps only a yes or no. A failure leaves
        // the password and the counter as they were.
        const std::optional<std::string> password = NewK700Password(receiver, request);
        if (!password) return std::nullopt;
        receiver.SetPassword(*password);
        ++state_.passwordChanges;
        return Echo(request);
    }
    case kReboot:
        if (bytes.size() != kPlainSize) return std::nullopt;
        ++state_.reboots;
        return Echo(request);
    case kFactoryReset:
        if (bytes.size() != kPlainSize) return std::nullopt;
        ++state_.factoryResets;
        return Echo(request);
    default: return Echo(request);
    }
}

// The content, IP remap and fixed-key messages: a write of the right length is taken whole and
// echoed, a read (24 bytes; the fixed-key read as long as its write) answered with what is held.
std::optional<Bytes> K700Personality::Tables(const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    const uint16_t opcode = Get16(bytes, 0);
    // Builds a read's answer as the request's opcode followed by the held bytes, so the 488 bytes
    // of content make a 490-byte reply.
    auto answer = [opcode](std::span<const uint8_t> held) {
        Bytes reply(2 + held.size(), 0);
        Put16(reply, 0, opcode);
        std::ranges::copy(held, reply.begin() + 2);
        return reply;
    };
    const size_t remapSize = state_.extendedRemap ? kRemapExtendedWriteSize : kRemapShortWriteSize;
    // Dropping the opcode and the 22 closing bytes leaves 282 - 24 = 258 bytes of rules, or 442 -
    // 24 = 418 in the extended form. This is a view, so copying into it writes state_.ipRemap. It
    // is formed for every table opcode, content included, so a state that replaces ipRemap must
    // keep it at least this long.
    const std::span<uint8_t> remap = std::span(state_.ipRemap).first(remapSize - 24);
    switch (opcode) {
    case kWriteContent:
        if (bytes.size() != kContentWriteSize) return std::nullopt;
        std::copy_n(bytes.begin() + 2, state_.content.size(), state_.content.begin());
        return Echo(request);
    case kReadContent: return bytes.size() == kPlainSize ? std::optional(answer(state_.content)) : std::nullopt;
    case kWriteRemap:
        if (bytes.size() != remapSize) return std::nullopt;
        std::copy_n(bytes.begin() + 2, remap.size(), remap.begin());
        return Echo(request);
    case kReadRemap: return bytes.size() == kPlainSize ? std::optional(answer(remap)) : std::nullopt;
    case kWriteFixedKeys:
        if (bytes.size() != kFixedKeySize) return std::nullopt;
        std::copy_n(bytes.begin() + 2, state_.fixedKeys.size(), state_.fixedKeys.begin());
        // Deciphers the stored copy in place, 64 rows of 10 bytes. The copy has to come first; the
        // request itself stays as it arrived.
        UnscrambleFixedKey(state_.fixedKeys.data(), kFixedKeyRows);
        return Echo(request);
    case kReadFixedKeys: return bytes.size() == kFixedKeySize ? std::optional(answer(state_.fixedKeys)) : std::nullopt;
    default: return std::nullopt;
    }
}

// The details of the program the request names (type at 2-3, number at 4-5); silence for a
// program the stream does not hold.
std::optional<Bytes> K700Personality::ProgramDetails(const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() != kQuerySize) return std::nullopt;
    const uint16_t number = Get16(bytes, 4);
    // Noted before the lookup, so queries for unknown programs are listed too. The type is only
    // recorded: the lookup goes by number, and the first of two equal numbers wins.
    state_.programQueries.emplace_back(Get16(bytes, 2), number);
    const auto program = std::ranges::find(state_.programs, number, &K700Program::number);
    if (program == state_.programs.end()) return std::nullopt;
    // At least 217 bytes whatever replyLength says, because the fields below are written at fixed
    // offsets up to byte 216. The cut to a shorter answer comes last.
    Bytes reply(std::max<size_t>(217, program->replyLength), 0);
    Put16(reply, 0, kProgramDetails);
    Put16(reply, 6, program->scrambled);
    Put16(reply, 8, program->caSystem);
    Put16(reply, 10, program->pmtPid);
    Put16(reply, 12, program->pmtVersion);
    Put16(reply, 14, program->streamType);
    Put16(reply, 16, program->videoPid);
    Put16(reply, 18, program->pcrPid);
    // The PIDs take bytes 20-83 and the languages 84-211, room for 32 each. A 33rd PID would land
    // on the first language.
    for (size_t j = 0; j < program->audio.size() && j < 32; ++j) {
        const K700Program::Audio& audio = program->audio[j];
        Put16(reply, 20 + 2 * j, audio.pid);
        // Each entry is three characters and a type byte: track 2 has its PID at 24, its language
        // at 92-94 and its type at 95. A shorter language leaves zeros behind it.
        std::copy_n(audio.language.begin(), std::min<size_t>(3, audio.language.size()), reply.begin() + 84 + 4 * static_cast<long>(j));
        reply[84 + 4 * j + 3] = audio.type;
    }
    Put16(reply, 212, program->teletextPid);
    std::copy_n(program->teletextLanguage.begin(), std::min<size_t>(3, program->teletextLanguage.size()), reply.begin() + 214);
    // A replyLength of 100 keeps all the PIDs but only the first four languages; 0 still leaves
    // the opcode. Above 217 the answer ends in zeros.
    reply.resize(std::max<size_t>(2, program->replyLength));
    return reply;
}

// A guide section: a scripted answer first, else the section to answer instead, else the section
// asked for (table id 0x42 at 2-3, number at 4-5) from the services.
std::optional<Bytes> K700Personality::GuideSection(const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() != kQuerySize || Get16(bytes, 2) != 0x42) return std::nullopt;
    const uint16_t asked = Get16(bytes, 4);
    state_.guideRequests.push_back(asked);
    // A scripted answer is used up by one request and sent as it is, whatever section was asked
    // for; the request is already in the list by then.
    if (!state_.guideReplies.empty()) {
        Bytes reply = std::move(state_.guideReplies.front());
        state_.guideReplies.pop_front();
        return reply;
    }
    // At least one, as the next line divides by it.
    const size_t perSection = std::max<size_t>(1, state_.servicesPerSection);
    // Rounds up: 9 services at 4 to a section make (9 + 3) / 4 = 3 sections, numbered 0 to 2. With
    // no services there is still one, empty, section.
    const size_t sections = std::max<size_t>(1, (state_.services.size() + perSection - 1) / perSection);
    const uint16_t section = state_.guideSectionInstead.value_or(asked);
    std::vector<K700Service> carried;
    // With 9 services at 4 to a section, section 1 carries indexes 4-7 and section 2 only index 8.
    // A number past the end carries none and is still answered.
    for (size_t i = section * perSection; i < state_.services.size() && i < (section + 1u) * perSection; ++i)
        carried.push_back(state_.services[i]);
    return K700GuideReply(section, static_cast<uint16_t>(sections - 1), carried);
}

void AddVideoPrograms(K700State& state, int count)
{
    // Rows start at 0 on every call while programs are appended, so a second call rewrites the
    // same rows and adds duplicate numbers. A count of zero or less adds nothing.
    for (int row = 0; row < count && row < 16; ++row) {
        K700Program program;
        program.number = static_cast<uint16_t>(101 + row);
        program.pmtPid = static_cast<uint16_t>(0x100 + 0x10 * row);
        program.streamType = 2;
        program.videoPid = static_cast<uint16_t>(program.pmtPid + 1);
        program.pcrPid = program.videoPid;
        state.programs.push_back(program);
        // The content array starts at message byte 2, and its rows follow 8 leading bytes. Row 1
        // starts at 38, so its type goes to 39 and number 102 to 43; row 15 ends at 488, the
        // array's full size.
        const size_t at = 8 + 30 * static_cast<size_t>(row);  // the row's type and number words
        state.content[at + 1] = 130;                           // a video program
        // The low byte is enough, as the highest number is 116; the high byte is left as it was.
        state.content[at + 5] = static_cast<uint8_t>(program.number);
    }
}

Bytes K700GuideReply(uint16_t section, uint16_t last, const std::vector<K700Service>& services,
                     std::optional<uint16_t> sectionSize)
{
    Bytes loop;
    for (const K700Service& service : services) {
        Bytes descriptors;
        if (service.described) {
            // The second byte is a placeholder until the names are in and the length is known.
            descriptors = {0x48, 0, service.type, static_cast<uint8_t>(service.provider.size())};
            descriptors.insert(descriptors.end(), service.provider.begin(), service.provider.end());
            descriptors.push_back(static_cast<uint8_t>(service.name.size()));
            descriptors.insert(descriptors.end(), service.name.begin(), service.name.end());
            // Counts what follows the tag and length bytes: provider AB and name News make 11
            // bytes in all, so 9 is stored. One byte holds it, so provider and name together may
            // have at most 252 characters.
            descriptors[1] = static_cast<uint8_t>(descriptors.size() - 2);
        }
        loop.push_back(static_cast<uint8_t>(service.id >> 8));
        loop.push_back(static_cast<uint8_t>(service.id));
        loop.push_back(0xFC);
        // The descriptor length is split over this byte's low four bits and the next byte. A
        // scrambled service with 11 descriptor bytes gives 0x10 and 0x0B; one without a descriptor
        // has length zero and a five-byte entry.
        loop.push_back(static_cast<uint8_t>((service.scrambled ? 0x10 : 0) | (descriptors.size() >> 8 & 0x0F)));
        loop.push_back(static_cast<uint8_t>(descriptors.size()));
        loop.insert(loop.end(), descriptors.begin(), descriptors.end());
    }
    Bytes reply(kGuideReplySize, 0);
    Put16(reply, 0, kProgramGuide);
    // The section: the 11 header bytes from its table id, the service loop, the CRC (left zero).
    const size_t size = 11 + std::min(loop.size(), kGuideReplySize - 27) + 4;
    // An override changes only this length field; the entries are copied in full either way.
    Put16(reply, 10, sectionSize.value_or(static_cast<uint16_t>(size)));
    Put16(reply, 12, section);
    Put16(reply, 14, last);
    reply[16] = 0x42;
    reply[22] = static_cast<uint8_t>(section);
    reply[23] = static_cast<uint8_t>(last);
    std::copy_n(loop.begin(), std::min(loop.size(), kGuideReplySize - 27), reply.begin() + 27);
    return reply;
}

// Address, mask, gateway, command port and flags at bytes 2-17. The echo goes out from where the
// receiver was; a new address or port moves it afterwards (an address off loopback is kept as
// state only).
std::optional<Bytes> K700Personality::TakeNetworkSettings(EmulatedReceiver& receiver, const Request& request)
{
    const std::span<const uint8_t> bytes = request.bytes;
    if (bytes.size() != kNetworkWriteSize) return std::nullopt;
    const uint32_t address = Get32(bytes, 2);
    const uint16_t port = Get16(bytes, 14);
    state_.identity.ip[1] = Get32(bytes, 6);
    state_.identity.ip[2] = Get32(bytes, 10);
    state_.networkFlags = Get16(bytes, 16);
    // Compared before commandPort is overwritten; afterwards a new port would look like the old
    // one and the receiver would not move.
    const bool moved = address != receiver.Address() || port != state_.commandPort;
    state_.commandPort = port;
    // Called once commandPort is set, since Ports reads it. A write that repeats the current
    // address and port does not move the receiver, though its mask, gateway and flags are still
    // stored.
    if (moved) receiver.MoveTo(net::IsLoopback(address) ? address : receiver.Address());
    return Echo(request);
}

// A CamFrame: CamOpcode, APDU length, 1024 bytes of APDU, nonce and tag. The CamReply: the
// CamOpcode, the data length, a byte of no account, then up to 1023 bytes of data.
std::optional<Bytes> K700Personality::Cam(const Request& request)
{
    const uint16_t opcode = Get16(request.bytes, 0);
    Bytes reply(kCamReplySize, 0);
    Put16(reply, 0, opcode);
    auto putData = [&](const Bytes& data) {
        // Data past 1023 bytes is cut, and the length field states what was copied, not what was
        // offered.
        const size_t length = std::min(data.size(), kCamReplySize - 5);
        Put16(reply, 2, static_cast<int>(length));
        std::copy_n(data.begin(), length, reply.begin() + 5);
    };
    switch (opcode) {
    case 5:
        // With no object waiting the reply keeps its zero length, which is how the module says it
        // has nothing to show.
        if (!state_.mmiObjects.empty()) {
            putData(state_.mmiObjects.front());
            state_.mmiObjects.pop_front();
        }
        return reply;
    case 6: {
        // The frame states its own APDU length, so it is capped at the 1024 bytes the frame has
        // room for; a claim of 2000 records 1024.
        const size_t length = std::min<size_t>(Get16(request.bytes, 2), 1024);
        state_.camApdus.emplace_back(request.bytes.begin() + 4, request.bytes.begin() + 4 + static_cast<long>(length));
        return Echo(request);
    }
    case 7: {
        // Each name is closed by a zero byte, which lets a reader split them: the default names
        // give 14 + 1 + 13 + 1 = 29 bytes.
        Bytes names(state_.camManufacturer.begin(), state_.camManufacturer.end());
        names.push_back(0);
        names.insert(names.end(), state_.camProduct.begin(), state_.camProduct.end());
        names.push_back(0);
        putData(names);
        return reply;
    }
    default: return Echo(request);
    }
}

std::unique_ptr<Personality> MakeDiscoverableK700(const K700State& state)
{
    // The personality works on its own copy, so later changes to the caller's state do not reach
    // it.
    return std::make_unique<DiscoveryPersonality>(std::make_unique<K700Personality>(state));
}

bool TakesExtendedRemap(uint16_t typeCode)
{
    // The first model with this code decides. K700Personality does not consult this function:
    // Tables goes by K700State::extendedRemap, which has to be set in the state it is given.
    for (const k700::ModelInfo& model : k700::Models())
        if (model.typeCode == typeCode) return (model.groups & k700::RemapX) != 0;
    return false;
}

}  // namespace emulator
