#pragma once

#include "families/K40PlusReceiverBase.h"
#include "families/SignedModel.h"

// The K40PLUSPRO model: routing and whole-stream forwarding.
class ReceiverK40PLUSPRO final : public SignedModel<K40PlusReceiverBase, R_K40PLUSPRO> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK40PLUSPRO() override;
};
