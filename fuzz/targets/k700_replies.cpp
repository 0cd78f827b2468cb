// Replies of a K700 receiver: the CAM's MMI objects (CamMmiMessage::Parse, and the whole CamReply
// as ReadMmiObject stores it), the CAM identity as ReadCamInfo stores it, the status report, every
// configuration group as its read stores it (RF, network, content on a program and a PID model,
// the IP remap rules in both forms, the fixed keys), a program's details and a section of the
// program guide. Each group takes only a reply of its length, so the input is given to it as it
// is and once more cut or zero-padded to that length.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/ReceiverParam.h"
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"
#include "k700/CamMmiMessage.h"
#include "k700/K700Command.h"
#include "k700/K700ReceiverBase.h"
#include "k700/K700StatusReport.h"
#include "k700/K700Tables.h"

namespace {

// Every K700 model class, made once.
const std::vector<std::unique_ptr<ReceiverDevice>>& K700Models()
{
    static const std::vector<std::unique_ptr<ReceiverDevice>> models = [] {
        std::vector<std::unique_ptr<ReceiverDevice>> made;
        for (const fuzz::ModelDatagram& model : fuzz::EveryModel()) {
            if (model.fromStatus) continue;
            std::unique_ptr<ReceiverDevice> device = fuzz::Make(model);
            if (dynamic_cast<K700ReceiverBase*>(device.get())) made.push_back(std::move(device));
        }
        return made;
    }();
    return models;
}

// The first K700 model that has what the reply needs.
K700ReceiverBase& K700With(const std::function<bool(const ReceiverDevice&)>& fits, const char* what)
{
    for (const std::unique_ptr<ReceiverDevice>& device : K700Models())
        if (fits(*device)) return dynamic_cast<K700ReceiverBase&>(*device);
    fuzz::Check(false, what);
    std::abort();
}

struct Models {
    K700ReceiverBase& any = K700With([](const ReceiverDevice&) { return true; }, "the library has a K700 model");
    K700ReceiverBase& programs =
        K700With([](const ReceiverDevice& d) { return d.HasParam(VPROGRAM_NUMBER); }, "a K700 program model");
    K700ReceiverBase& pids =
        K700With([](const ReceiverDevice& d) { return !d.HasParam(VPROGRAM_NUMBER); }, "a K700 PID model");
    K700ReceiverBase& ca = K700With([](const ReceiverDevice& d) { return d.HasParam(CA_SYSTEM_ID); },
                                    "a K700 model with conditional access");
    K700ReceiverBase& shortRemap = K700With(
        [](const ReceiverDevice& d) { return d.HasParam(IP_REMAP_ENABLE) && !d.HasParam(IP_REMAP_GATEWAY); },
        "a K700 model with the short IP remap");
    K700ReceiverBase& longRemap =
        K700With([](const ReceiverDevice& d) { return d.HasParam(IP_REMAP_GATEWAY); }, "a K700 model with gateways");
    K700ReceiverBase& fixedKeys =
        K700With([](const ReceiverDevice& d) { return d.HasParam(SIZE_FIXED_KEY_LIST); }, "a K700 model with fixed keys");
};

const Models& K700()
{
    static const Models models;
    return models;
}

std::vector<uint8_t> Fitted(std::span<const uint8_t> input, size_t length)
{
    std::vector<uint8_t> reply(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(std::min(length, input.size())));
    reply.resize(length, 0);
    return reply;
}

// A group store: the input as it is, stored only when it has the group's length, and then fitted.
void StoreGroup(K700ReceiverBase& k700, bool (K700ReceiverBase::*store)(std::span<const uint8_t>), size_t length,
                std::span<const uint8_t> input)
{
    fuzz::Check((k700.*store)(input) == (input.size() == length), "a group stores a reply of its length only");
    fuzz::Check((k700.*store)(Fitted(input, length)), "a group stores a reply of its length");
}

std::string CellText(K700ReceiverBase& k700, int id, int row)
{
    const ParamValue* value = k700.GetTableValue(id, row, false);
    return value ? value->Text() : std::string();
}

void StoreGroups(std::span<const uint8_t> input)
{
    const Models& k700 = K700();
    StoreGroup(k700.any, &K700ReceiverBase::StoreRfSettings, K700ReceiverBase::kRfReplySize, input);
    StoreGroup(k700.any, &K700ReceiverBase::StoreNetworkSettings, K700ReceiverBase::kNetworkReplySize, input);
    for (K700ReceiverBase* model : {&k700.programs, &k700.pids})
        StoreGroup(*model, &K700ReceiverBase::StoreContent, K700ReceiverBase::kContentReplySize, input);
    for (int row = 0; row < K700Tables::kRows; ++row)
        fuzz::Check(CellText(k700.programs, VPROGRAM_DESTINATION_TTL, row) != "0", "a TTL of 0 reads as the default");
    StoreGroup(k700.shortRemap, &K700ReceiverBase::StoreIpRemap, K700ReceiverBase::kIpRemapReplySize, input);
    StoreGroup(k700.longRemap, &K700ReceiverBase::StoreIpRemapExtended, K700ReceiverBase::kIpRemapExtendedReplySize,
               input);
    StoreGroup(k700.fixedKeys, &K700ReceiverBase::StoreFixedKeys, K700ReceiverBase::kFixedKeyReplySize, input);
}

void StorePrograms(std::span<const uint8_t> input)
{
    const Models& k700 = K700();
    // The row the answer is for from the length, so that every row is reached.
    const int row = static_cast<int>(input.size() % K700Tables::kRows);
    fuzz::Check(k700.ca.StoreProgramDetails(row, input), "a program row takes any answer");
    fuzz::Check(!k700.ca.StoreProgramDetails(K700Tables::kRows, input), "no row beyond the table");
    fuzz::Check(!k700.pids.StoreProgramDetails(row, input), "a PID model has no program details");

    K700ReceiverBase::GuideProgress progress;
    const K700ReceiverBase::GuideSection step = k700.programs.StoreGuideSection(input, progress);
    fuzz::Check(progress.services.size() <= static_cast<size_t>(K700Tables::kGuideRows), "the guide keeps its rows");
    if (step == K700ReceiverBase::GuideSection::Taken)
        fuzz::Check(progress.received.test(0) && progress.next >= 1, "the section asked for is taken");
    else
        fuzz::Check(progress.received.none() && progress.services.empty(), "a section not taken adds nothing");
    k700.programs.StoreGuide(std::move(progress.services));

    // The same reply as the section the read asks for next, every earlier one come: the guide is
    // whole once the section is the last (or one beyond the last the section names).
    const unsigned section = input.size() >= 14 ? unsigned{input[12]} << 8 | input[13] : 0;
    const unsigned last = input.size() >= 16 ? unsigned{input[14]} << 8 | input[15] : 0;
    K700ReceiverBase::GuideProgress later;
    if (section >= later.received.size()) return;
    later.next = static_cast<uint16_t>(section);
    for (unsigned k = 0; k < section; ++k) later.received.set(k);
    if (k700.programs.StoreGuideSection(input, later) == K700ReceiverBase::GuideSection::Taken)
        fuzz::Check((last < section || later.next == section + 1) && later.done == (last <= section),
                    "the read goes on to the next section");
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
    K700ReceiverBase& k700 = K700().any;
    k700.StoreMmiObject(input);
    k700.StoreCamIdentity(input);
    K700Reply::Answers(input, K700Opcode::GetStatus);
    const K700StatusReport report(input);
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) report.FieldText(id, 0.0f);
    StoreGroups(input);
    StorePrograms(input);
}
