// Replies of a K700 receiver: the CAM's MMI objects (CamMmiMessage::Parse, and the whole CamReply
// as ReadMmiObject stores it), the CAM identity as ReadCamInfo stores it, and the status report.
#include "core/ReceiverParam.h"
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"
#include "k700/CamMmiMessage.h"
#include "k700/K700Command.h"
#include "k700/K700ReceiverBase.h"
#include "k700/K700StatusReport.h"

namespace {

K700ReceiverBase& K700()
{
    static const std::unique_ptr<ReceiverDevice> device = [] {
        for (const fuzz::ModelDatagram& model : fuzz::EveryModel())
            if (!model.fromStatus) return fuzz::Make(model);
        return std::unique_ptr<ReceiverDevice>();
    }();
    auto* k700 = dynamic_cast<K700ReceiverBase*>(device.get());
    fuzz::Check(k700 != nullptr, "the library has a K700 model");
    return *k700;
}

}  // namespace

FUZZ_TARGET(k700_replies)
{
    CamMmiMessage message(input);
    if (message.Parse()) {
        fuzz::Check(message.GetChoiceCount() <= CamMmiMessage::kMaxItems, "no more choices than items");
        for (int item = 0; item < message.GetChoiceCount(); ++item)
            fuzz::Check(message.GetItem(item).size() <= CamMmiMessage::kMaxTextLength, "an item keeps 254 bytes");
        fuzz::Check(message.GetEnquiryText().size() <= CamMmiMessage::kMaxTextLength, "a text keeps 254 bytes");
    }
    K700ReceiverBase& k700 = K700();
    k700.StoreMmiObject(input);
    k700.StoreCamIdentity(input);
    K700Reply::Answers(input, K700Opcode::GetStatus);
    const K700StatusReport report(input);
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) report.FieldText(id, 0.0f);
}
