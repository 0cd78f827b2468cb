// Status reports of every family, of any length up to the 1500 bytes of a status datagram: a model
// object takes the datagram as its own (AcceptStatusPacket) and turns it into current values
// (DecodeStatus). The first input byte chooses the model; the rest is the datagram, into which the
// target writes the model's MAC and type code where they fit, so that most datagrams get through
// the sender check. The K700 reports, which arrive only as answers, go through their report reader.
#include <algorithm>

#include "core/ReceiverParam.h"
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"
#include "k700/K700StatusReport.h"

FUZZ_TARGET(status_reports)
{
    fuzz::InputReader reader(input);
    const auto& models = fuzz::EveryModel();
    const fuzz::ModelDatagram& model = models[reader.Byte() % models.size()];
    std::vector<uint8_t> datagram(reader.Rest().begin(), reader.Rest().end());
    if (datagram.size() > kStatusBufferSize) datagram.resize(kStatusBufferSize);

    if (!model.fromStatus) {
        const K700StatusReport report(datagram);
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) report.FieldText(id, 1234.5f);
        return;
    }
    if (model.macOffset >= 0 && datagram.size() >= static_cast<size_t>(model.macOffset) + fuzz::kMac.size())
        std::copy(fuzz::kMac.begin(), fuzz::kMac.end(), datagram.begin() + model.macOffset);
    if (datagram.size() > 32) datagram[32] = static_cast<uint8_t>(model.code);

    // One object per model, which takes datagram after datagram as it does while polled.
    static std::vector<std::unique_ptr<ReceiverDevice>> devices(models.size());
    std::unique_ptr<ReceiverDevice>& device = devices[static_cast<size_t>(&model - models.data())];
    if (!device) device = fuzz::Make(model);
    fuzz::Check(device != nullptr, "the model's own datagram makes its object");
    if (device->AcceptStatusPacket(fuzz::kSenderIp, datagram)) device->DecodeStatus();
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) device->IdentityFieldText(id, datagram);
}
