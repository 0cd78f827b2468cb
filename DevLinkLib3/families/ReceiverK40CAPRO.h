#pragma once

#include "families/K40PlusReceiverBase.h"
#include "families/SignedModel.h"

// The K40CAPRO model: a CAM, routing and whole-stream forwarding; found under type codes 0x66 and 0x76.
class ReceiverK40CAPRO final : public SignedModel<K40PlusReceiverBase, R_K40CAPRO> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK40CAPRO() override;
};
