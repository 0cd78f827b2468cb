#pragma once

#include "families/K40PlusReceiverBase.h"
#include "families/SignedModel.h"

// The K40FKPRO model: fixed keys, an FPGA, routing and whole-stream forwarding.
class ReceiverK40FKPRO final : public SignedModel<K40PlusReceiverBase, R_K40FKPRO> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK40FKPRO() override;
};
