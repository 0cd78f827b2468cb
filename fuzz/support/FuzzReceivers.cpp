/*
 * Finds out by trial which receiver classes the factory can make, and keeps for each a datagram
 * that makes it again. Collect builds up to three candidate datagrams per registered type code,
 * hands them to the factory and keeps a candidate only when its object is of a class not seen
 * before. EveryModel runs that search once, on first use; FindModel looks through its result, and
 * Make replays a stored datagram to get a fresh object. InputReader stands apart and takes fuzz
 * input from the front.
 */
#include "fuzz/support/FuzzReceivers.h"

#include <algorithm>
#include <typeinfo>

#include "core/DiscoveryMessages.h"

namespace fuzz {
namespace {

constexpr size_t kStatusTypeOffset = 32;
constexpr size_t kMarkOffset = 33;
// Where the families' status reports carry the MAC.
constexpr size_t kStatusMacOffsets[] = {4, 34, 48};

std::vector<uint8_t> IdentifyDatagram(DeviceTypeCode code)
{
    IdentifyReply reply;
    reply.typeCode = code;
    reply.mac = kMac;
    reply.ip = {0x0a000002, 0xffffff00, 0x0a000001};
    reply.commandPort = 8264;
    const auto bytes = reply.Bytes();
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> StatusDatagram(DeviceTypeCode code, uint8_t mark)
{
    std::vector<uint8_t> datagram(kStatusBufferSize, 0);
    for (size_t offset : kStatusMacOffsets) std::copy(kMac.begin(), kMac.end(), datagram.begin() + offset);
    datagram[kStatusTypeOffset] = static_cast<uint8_t>(code);
    datagram[kMarkOffset] = mark;
    return datagram;
}

// Where the object reads the MAC of a status datagram: the offset at which the MAC alone, in a
// datagram of the largest size, gives the object's MAC text.
int MacOffsetOf(ReceiverDevice& device)
{
    std::vector<uint8_t> probe(kStatusBufferSize, 0);
    for (size_t offset = 0; offset + kMac.size() <= probe.size(); ++offset) {
        // Clears the previous round's copy: going from offset 4 to 5 would otherwise leave the
        // MAC's first byte, 0x02, in byte 4.
        std::fill(probe.begin(), probe.end(), 0);
        std::copy(kMac.begin(), kMac.end(), probe.begin() + static_cast<long>(offset));
        if (device.IdentityFieldText(RECEIVER_MAC, probe) == kMacText) return static_cast<int>(offset);
    }
    return -1;
}

std::vector<ModelDatagram> Collect()
{
    const ReceiverFactory factory;
    std::vector<ModelDatagram> models;
    std::vector<std::string> classes;
    for (DeviceTypeCode code : ReceiverFactoryRegistry::Models().Codes()) {
        std::vector<ModelDatagram> candidates;
        candidates.push_back({code, false, IdentifyDatagram(code), 0, -1, {}});
        // A status datagram has one byte for the type code, so a wider code would be cut: 0x0101
        // would go in as 0x01.
        if (code <= 0xff)
            for (uint8_t mark : {uint8_t{0x00}, uint8_t{0x50}})
                candidates.push_back({code, true, StatusDatagram(code, mark), 0, -1, {}});
        for (ModelDatagram& candidate : candidates) {
            const std::unique_ptr<ReceiverDevice> device =
                factory.CreateFromReply(candidate.datagram, kSenderIp, 0, candidate.fromStatus);
            if (!device) continue;
            ReceiverDevice& object = *device;
            candidate.className = typeid(object).name();
            // The IdentifyReply is tried first, so when both kinds of datagram of one code make
            // the same new class, the entry kept has fromStatus false.
            if (std::find(classes.begin(), classes.end(), candidate.className) != classes.end()) continue;
            classes.push_back(candidate.className);
            candidate.model = device->GetParam(DEVICE_TYPE, false)->AsShort();
            candidate.macOffset = MacOffsetOf(*device);
            models.push_back(std::move(candidate));
        }
    }
    return models;
}

}  // namespace

const std::vector<ModelDatagram>& EveryModel()
{
    // The vector is const once built, so pointers from FindModel and positions in it hold until
    // the program exits.
    static const std::vector<ModelDatagram> models = Collect();
    return models;
}

std::unique_ptr<ReceiverDevice> Make(const ModelDatagram& model)
{
    return ReceiverFactory().CreateFromReply(model.datagram, kSenderIp, 0, model.fromStatus);
}

const ModelDatagram* FindModel(int model)
{
    for (const ModelDatagram& candidate : EveryModel())
        if (candidate.model == model) return &candidate;
    return nullptr;
}

uint8_t InputReader::Byte()
{
    if (input_.empty()) return 0;
    const uint8_t byte = input_.front();
    input_ = input_.subspan(1);
    return byte;
}

}  // namespace fuzz
