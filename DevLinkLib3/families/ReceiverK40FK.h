#pragma once

#include "families/K40PlusReceiverBase.h"
#include "families/SignedModel.h"

// The K40FK model: fixed keys and an FPGA.
class ReceiverK40FK final : public SignedModel<K40PlusReceiverBase, R_K40FK> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK40FK() override;
};
