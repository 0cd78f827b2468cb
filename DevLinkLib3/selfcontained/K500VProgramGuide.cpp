#include "selfcontained/K500VProgramGuide.h"

#include "core/ReportFields.h"

namespace K500VGuide {
namespace {

constexpr size_t kLengthAt = 8;
constexpr size_t kPageCountAt = 12;
constexpr size_t kLoopAt = 25;
constexpr unsigned kSectionHead = 15;  // bytes of L before the service loop
constexpr size_t kEntryHead = 5;       // service id, a byte not read, flags and descriptor length

}  // namespace

Page ParsePage(std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    Page page;
    page.pageCount = r.U16(kPageCountAt);
    const unsigned length = r.U16(kLengthAt);
    if (length < kSectionHead) return page;
    const size_t loopEnd = kLoopAt + (length - kSectionHead);
    for (size_t at = kLoopAt; at < loopEnd;) {
        if (!r.Holds(at, kEntryHead)) break;
        const uint16_t id = r.U16(at);
        const bool scrambled = r.Bit(at + 3, 4);
        const size_t descriptors = static_cast<size_t>((r.U8(at + 3) & 0x0f) << 8 | r.U8(at + 4));
        if (!r.Holds(at + kEntryHead, descriptors)) break;
        const size_t entryEnd = at + kEntryHead + descriptors;
        std::string provider;
        std::string name;
        for (size_t d = at + kEntryHead; d + 2 <= entryEnd;) {
            const size_t size = 2 + r.U8(d + 1);
            if (size > entryEnd - d) break;
            if (r.U8(d) == kServiceDescriptorTag) ParseServiceDescriptor(provider, name, reply.subspan(d, size));
            d += size;
        }
        page.services.push_back({id, provider + " - " + name + (scrambled ? " (CA)" : "")});
        at = entryEnd;
    }
    return page;
}

void ParseServiceDescriptor(std::string& provider, std::string& name, std::span<const uint8_t> descriptor)
{
    provider.clear();
    name.clear();
    const ReportFields d(descriptor);
    if (!d.Holds(3, 1)) return;
    const size_t providerLength = d.U8(3);
    bool ended = false;
    for (size_t i = 4; i < 4 + providerLength && d.Holds(i, 1); ++i) {
        const uint8_t c = d.U8(i);
        ended = ended || c == 0;
        if (!ended && c < 0x80 && provider.size() < kNameCharacters) provider.push_back(static_cast<char>(c));
    }
    const size_t nameAt = 4 + providerLength;
    if (!d.Holds(nameAt, 1)) return;
    const size_t nameLength = d.U8(nameAt);
    for (size_t i = nameAt + 1; i < nameAt + 1 + nameLength && d.Holds(i, 1); ++i) {
        const uint8_t c = d.U8(i);
        if (c >= 0x20 && c <= 0x7e && name.size() < kNameCharacters) name.push_back(static_cast<char>(c));
    }
}

}  // namespace K500VGuide
