// Replies of the self-contained receivers: the K40J's answer to its content read, and the K500V's
// (and K500VCA's, which share its readers) content answer, program list and guide pages with
// their service descriptors. The first input byte chooses the reply; the rest is the reply.
#include <string>

#include "core/ReceiverModel.h"
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"
#include "selfcontained/K500VProgramGuide.h"
#include "selfcontained/K500VTwin.h"
#include "selfcontained/ReceiverK40J.h"

namespace {

template <typename Model>
Model& Receiver(int model)
{
    static const std::unique_ptr<ReceiverDevice> device = fuzz::Make(*fuzz::FindModel(model));
    return dynamic_cast<Model&>(*device);
}

}  // namespace

FUZZ_TARGET(self_contained_replies)
{
    fuzz::InputReader reader(input);
    const uint8_t choice = reader.Byte();
    const std::span<const uint8_t> reply = reader.Rest();
    auto& k500v = Receiver<K500VTwin>(R_K500V);
    switch (choice % 5) {
    case 0: Receiver<ReceiverK40J>(R_K40J).StoreContent(reply); break;
    case 1: k500v.StoreContent(reply); break;
    case 2: k500v.StoreProgramList(reply); break;
    case 3: {
        const K500VGuide::Page page = K500VGuide::ParsePage(reply);
        for (const K500VGuide::Service& service : page.services)
            fuzz::Check(service.text.size() <= 2 * ServiceDescription::kNameCharacters + 8, "a service text is bounded");
        k500v.StoreGuide(page.services);
        break;
    }
    default: {
        std::string provider = "old";
        std::string name = "old";
        uint8_t serviceType = 0;
        ParseServiceDescriptor(provider, name, serviceType, reply);
        fuzz::Check(provider.size() <= ServiceDescription::kNameCharacters &&
                        name.size() <= ServiceDescription::kNameCharacters,
                    "a name keeps its most characters");
        for (char c : name) fuzz::Check(c >= 0x20 && c <= 0x7e, "a service name is printable");
        break;
    }
    }
}
