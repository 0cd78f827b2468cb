#pragma once

#include "families/K40PlusReceiverBase.h"
#include "families/SignedModel.h"

// The K40CA model: a CAM.
class ReceiverK40CA final : public SignedModel<K40PlusReceiverBase, R_K40CA> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK40CA() override;
};
