// Replies of the self-contained receivers: the K40J's answer to its content read.
#include "fuzz/support/FuzzReceivers.h"
#include "fuzz/support/FuzzTarget.h"
#include "selfcontained/ReceiverK40J.h"

FUZZ_TARGET(self_contained_replies)
{
    static const std::unique_ptr<ReceiverDevice> device = fuzz::Make(*fuzz::FindModel(R_K40J));
    auto& k40j = dynamic_cast<ReceiverK40J&>(*device);
    k40j.StoreContent(input);
}
