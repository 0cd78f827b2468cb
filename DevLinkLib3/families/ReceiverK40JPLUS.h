#pragma once

#include "families/K40PlusReceiverBase.h"
#include "families/SignedModel.h"

// The K40JPLUS model: the basic tables; shares type code 0x69 with the K40 plus and its own signal-strength scale.
class ReceiverK40JPLUS final : public SignedModel<K40PlusReceiverBase, R_K40JPLUS> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK40JPLUS() override;
};
