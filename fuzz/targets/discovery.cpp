// Discovery: an IdentifyReply or a status broadcast as the factory takes it (CreateFromReply, with
// the MAC extractions discovery runs first), and every model class's FillIdentityFromReply on the
// same datagram. The first input byte chooses the kind of datagram and the legacy port; the rest
// is the datagram.
#include "core/DiscoveryMessages.h"
#include "core/ReceiverDiscovery.h"
#include "core/ReceiverFactory.h"
#include "core/ReceiverParam.h"
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"
#include "k700/K700ReceiverBase.h"

namespace {

// One object of every model class, whose identity each datagram rewrites.
std::vector<std::unique_ptr<ReceiverDevice>>& Objects()
{
    static std::vector<std::unique_ptr<ReceiverDevice>> objects = [] {
        std::vector<std::unique_ptr<ReceiverDevice>> made;
        for (const fuzz::ModelDatagram& model : fuzz::EveryModel()) made.push_back(fuzz::Make(model));
        return made;
    }();
    return objects;
}

}  // namespace

FUZZ_TARGET(discovery)
{
    fuzz::InputReader reader(input);
    const uint8_t choice = reader.Byte();
    const std::span<const uint8_t> datagram = reader.Rest();
    const bool statusFlag = (choice & 1) != 0;
    const int port = statusFlag ? LegacyStatusPortAt((choice >> 1) % LegacyStatusPortCount()) : 0;

    IdentifyReply::Parse(datagram);
    DiscoveryRequest::Parse(datagram);
    HasK40JPlusMark(datagram);
    ReceiverFactory::TypeCode(datagram, statusFlag);
    const std::string mac = statusFlag ? ReceiverFactory::MacFromStatusBroadcast(datagram)
                                       : ReceiverFactory::MacFromDiscoveryReply(datagram);
    fuzz::Check(mac.empty() || mac.starts_with("02-51-73-"), "a MAC is taken only with the maker prefix");

    if (const std::unique_ptr<ReceiverDevice> device =
            ReceiverFactory().CreateFromReply(datagram, fuzz::kSenderIp, port, statusFlag)) {
        fuzz::Check(device->Identified(), "the factory hands over only identified receivers");
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) device->IdentityFieldText(id, datagram);
        if (auto* k700 = dynamic_cast<K700ReceiverBase*>(device.get())) k700->InitNetworkFromDiscovery(datagram);
    }
    for (const std::unique_ptr<ReceiverDevice>& object : Objects()) object->FillIdentityFromReply(datagram);
}
