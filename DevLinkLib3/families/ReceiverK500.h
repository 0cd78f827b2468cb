#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500 model: IP remap, no CA and no routing tables.
class ReceiverK500 final : public SignedModel<K500ReceiverBase, R_K500> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500() override;
};
