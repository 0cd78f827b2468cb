#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500CAPROCS model: a CAM, routing and output encryption (iterations and key file); no firmware commands, no reboot.
class ReceiverK500CAPROCS final : public SignedModel<K500ReceiverBase, R_K500CAPROCS> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500CAPROCS() override;
};
