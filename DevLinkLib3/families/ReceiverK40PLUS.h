#pragma once

#include "families/K40PlusReceiverBase.h"
#include "families/SignedModel.h"

// The K40PLUS model: the basic tables; shares type code 0x69 with the K40J plus.
class ReceiverK40PLUS final : public SignedModel<K40PlusReceiverBase, R_K40PLUS> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK40PLUS() override;
};
