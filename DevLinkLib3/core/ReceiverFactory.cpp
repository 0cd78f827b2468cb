/*
 * Turns a received datagram into a receiver object. CreateFromReply reads a type code from the
 * datagram, looks up a constructor for it in the registry, runs it and then records where the
 * datagram came from. Several entries may share a code, and a predicate on the datagram decides
 * between them. The MAC readers work on the raw bytes alone, so a sender can be identified before
 * any object is made.
 */
#include "core/ReceiverFactory.h"

#include <algorithm>
#include <cstdio>

#include "core/DiscoveryMessages.h"
#include "core/ReceiverDevice.h"

namespace {

constexpr size_t kStatusTypeOffset = 32;
constexpr size_t kMarkOffset = 33;
// Compared with the output of MacAddressText, so it must keep that form: two hex digits per byte,
// joined by dashes.
constexpr char kMakerPrefix[] = "02-51-73";

// The six bytes at offset as MAC text when they lie inside the datagram and carry the maker
// prefix; else empty text.
std::string PrefixedMacAt(std::span<const uint8_t> datagram, size_t offset)
{
    if (datagram.size() < offset + 6) return {};
    std::string text = MacAddressText(datagram.subspan(offset).first<6>());
    if (!text.starts_with(kMakerPrefix)) return {};
    return text;
}

}  // namespace

std::string MacAddressText(std::span<const uint8_t, 6> mac)
{
    // Six pairs of digits, five dashes and the terminating zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// An entry without a predicate serves as the fallback for its code. An empty constructor is
// ignored.
void ReceiverFactoryRegistry::Register(DeviceTypeCode code, ReceiverConstructor construct, DatagramPredicate accepts)
{
    if (!construct) return;
    entries_.push_back(Entry{code, std::move(construct), std::move(accepts)});
}

// The first entry whose predicate accepts the datagram wins, even over a fallback registered
// earlier; among fallbacks the first registered wins. The pointer leads into entries_, so do not
// keep it across a later Register.
const ReceiverConstructor* ReceiverFactoryRegistry::Find(DeviceTypeCode code, std::span<const uint8_t> datagram) const
{
    const ReceiverConstructor* fallback = nullptr;
    for (const Entry& entry : entries_) {
        if (entry.code != code) continue;
        if (!entry.accepts) {
            if (!fallback) fallback = &entry.construct;
        } else if (entry.accepts(datagram)) {
            return &entry.construct;
        }
    }
    return fallback;
}

std::vector<DeviceTypeCode> ReceiverFactoryRegistry::Codes() const
{
    std::vector<DeviceTypeCode> codes;
    for (const Entry& entry : entries_) codes.push_back(entry.code);
    std::sort(codes.begin(), codes.end());
    // unique only removes neighbouring duplicates, so the sort has to come first.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

const ReceiverFactoryRegistry& ReceiverFactoryRegistry::Models()
{
    // Built once, on the first call; initialisation of a local static is thread-safe.
    static const ReceiverFactoryRegistry models = [] {
        ReceiverFactoryRegistry registry;
        RegisterReceiverModels(registry);
        return registry;
    }();
    return models;
}

bool HasK40JPlusMark(std::span<const uint8_t> datagram)
{
    return datagram.size() > kMarkOffset && (datagram[kMarkOffset] & 0xF0) == 0x50;
}

ReceiverFactory::ReceiverFactory() : registry_(ReceiverFactoryRegistry::Models()) {}

ReceiverFactory::ReceiverFactory(const ReceiverFactoryRegistry& registry) : registry_(registry) {}

// A status datagram has a one-byte code, a reply a big-endian two-byte one: bytes 0x01 0x02 give
// 258. -1 means too short and cannot clash with a real code.
int ReceiverFactory::TypeCode(std::span<const uint8_t> datagram, bool statusFlag)
{
    if (statusFlag) return datagram.size() > kStatusTypeOffset ? datagram[kStatusTypeOffset] : -1;
    if (datagram.size() < 4) return -1;
    return (datagram[2] << 8) | datagram[3];
}

std::unique_ptr<ReceiverDevice> ReceiverFactory::CreateFromReply(std::span<const uint8_t> datagram,
                                                                 const std::string& ip, int port, bool statusFlag) const
{
    if (!statusFlag && !IdentifyReply::Parse(datagram)) return nullptr;
    const int code = TypeCode(datagram, statusFlag);
    if (code < 0) return nullptr;
    const ReceiverConstructor* construct = registry_.Find(static_cast<DeviceTypeCode>(code), datagram);
    if (!construct) return nullptr;
    std::unique_ptr<ReceiverDevice> receiver = (*construct)(datagram);
    if (!receiver) return nullptr;
    if (!ip.empty()) receiver->SetCurrentParam(RECEIVER_IP, ip, 0);
    // A nonzero port is stored as the one the status broadcast arrived on; 0 marks the receiver
    // through SetRequestsStatus instead.
    if (port != 0)
        receiver->SetCurrentParam(BROADCAST_STATUS_PORT, std::to_string(port), 0);
    else
        receiver->SetRequestsStatus();
    return receiver;
}

std::string ReceiverFactory::MacFromDiscoveryReply(std::span<const uint8_t> datagram)
{
    return PrefixedMacAt(datagram, IdentifyReply::kMacOffset);
}

std::string ReceiverFactory::MacFromStatusBroadcast(std::span<const uint8_t> datagram)
{
    // The order decides when several places carry the prefix. A 40-byte datagram is too short for
    // offset 48, which needs 54 bytes, but is still tested at 34 and 4.
    for (size_t offset : {size_t{48}, size_t{34}, size_t{4}}) {
        std::string mac = PrefixedMacAt(datagram, offset);
        if (!mac.empty()) return mac;
    }
    return {};
}
