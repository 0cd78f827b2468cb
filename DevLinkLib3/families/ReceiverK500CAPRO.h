#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500CAPRO model: IP remap, a CAM, routing and whole-stream forwarding.
class ReceiverK500CAPRO final : public SignedModel<K500ReceiverBase, R_K500CAPRO> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500CAPRO() override;
};
