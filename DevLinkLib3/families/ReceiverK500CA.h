#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500CA model: IP remap and a CAM.
class ReceiverK500CA final : public SignedModel<K500ReceiverBase, R_K500CA> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500CA() override;
};
