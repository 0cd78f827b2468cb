#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500PRO model: IP remap, routing and whole-stream forwarding.
class ReceiverK500PRO final : public SignedModel<K500ReceiverBase, R_K500PRO> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500PRO() override;
};
