/*
 * Walks the service loop of a section and builds one Service for each complete entry.
 * ParseServiceLoop checks an entry's extent before reading its descriptors, then passes each
 * service descriptor to ParseServiceDescriptor, which fills the names and type. Services gathered
 * before a malformed entry are still returned.
 */
#include "core/ServiceDescription.h"

#include "core/ReportFields.h"

namespace ServiceDescription {
namespace {

constexpr size_t kEntryHead = 5;  // service id, a byte not read, flags and descriptor length

}  // namespace

std::vector<Service> ParseServiceLoop(std::span<const uint8_t> reply, size_t loopAt, unsigned sectionLength)
{
    const ReportFields r(reply);
    std::vector<Service> services;
    // Without this test the unsigned subtraction below would wrap to a huge loop length. A length
    // of 40 leaves 25 bytes of loop.
    if (sectionLength < kSectionOverhead) return services;
    const size_t loopEnd = loopAt + (sectionLength - kSectionOverhead);
    for (size_t at = loopAt; at < loopEnd;) {
        if (!r.Holds(at, kEntryHead)) break;
        const bool scrambled = r.Bit(at + 3, 4);
        // The length has 12 bits, the low nibble of byte 3 on top: bytes 0xF0 0x15 give 21, so the
        // entry takes 26 bytes, and bit 4 of 0xF0 marks it scrambled.
        const size_t descriptors = static_cast<size_t>((r.U8(at + 3) & 0x0f) << 8 | r.U8(at + 4));
        if (!r.Holds(at + kEntryHead, descriptors)) break;
        const size_t entryEnd = at + kEntryHead + descriptors;
        if (entryEnd > loopEnd) break;
        Service service;
        service.id = r.U16(at);
        std::string provider;
        std::string name;
        for (size_t d = at + kEntryHead; d + 2 <= entryEnd;) {
            // The size includes the tag and length bytes, so it is at least 2 and the loop moves
            // on even over an empty descriptor.
            const size_t size = 2 + r.U8(d + 1);
            if (size > entryEnd - d) break;
            if (r.U8(d) == kServiceDescriptorTag)
                ParseServiceDescriptor(provider, name, service.type, reply.subspan(d, size));
            d += size;
        }
        // An entry without a service descriptor still gets a text, with both names empty around
        // the dash.
        service.text = provider + " - " + name + (scrambled ? " (CA)" : "");
        services.push_back(std::move(service));
        at = entryEnd;
    }
    return services;
}

}  // namespace ServiceDescription

int ParseServiceDescriptor(std::string& provider, std::string& name, uint8_t& serviceType,
                           std::span<const uint8_t> descriptor)
{
    using ServiceDescription::kNameCharacters;
    provider.clear();
    name.clear();
    const ReportFields d(descriptor);
    if (d.Holds(2, 1)) serviceType = d.U8(2);
    if (!d.Holds(3, 1)) return 1;
    const size_t providerLength = d.U8(3);
    bool ended = false;
    for (size_t i = 4; i < 4 + providerLength && d.Holds(i, 1); ++i) {
        const uint8_t c = d.U8(i);
        // A zero byte stops the collecting for good, so later bytes of the field are not appended.
        ended = ended || c == 0;
        if (!ended && c < 0x80 && provider.size() < kNameCharacters) provider.push_back(static_cast<char>(c));
    }
    // Placed by the declared length, not by the characters kept: a provider length of 3 takes
    // bytes 4-6, puts the name length at 7 and starts the name at 8.
    const size_t nameAt = 4 + providerLength;
    if (!d.Holds(nameAt, 1)) return 1;
    const size_t nameLength = d.U8(nameAt);
    for (size_t i = nameAt + 1; i < nameAt + 1 + nameLength && d.Holds(i, 1); ++i) {
        const uint8_t c = d.U8(i);
        if (c >= 0x20 && c <= 0x7e && name.size() < kNameCharacters) name.push_back(static_cast<char>(c));
    }
    return 1;
}
