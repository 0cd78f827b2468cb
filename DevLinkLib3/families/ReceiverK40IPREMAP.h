#pragma once

#include "families/K40PlusReceiverBase.h"
#include "families/SignedModel.h"

// The K40IPREMAP model: IP remap and the RF firmware version.
class ReceiverK40IPREMAP final : public SignedModel<K40PlusReceiverBase, R_K40IPREMAP> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK40IPREMAP() override;
};
