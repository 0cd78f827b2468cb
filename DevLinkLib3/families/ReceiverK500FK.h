#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500FK model: IP remap and fixed keys.
class ReceiverK500FK final : public SignedModel<K500ReceiverBase, R_K500FK> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500FK() override;
};
