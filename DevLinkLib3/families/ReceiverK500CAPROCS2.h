#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500CAPROCS2 model: a CAM, routing and output encryption with its version; no firmware commands, no reboot.
class ReceiverK500CAPROCS2 final : public SignedModel<K500ReceiverBase, R_K500CAPROCS2> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500CAPROCS2() override;
};
