#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500FKPRO model: IP remap, fixed keys, routing and whole-stream forwarding.
class ReceiverK500FKPRO final : public SignedModel<K500ReceiverBase, R_K500FKPRO> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500FKPRO() override;
};
