#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500CAPRORSACS model: a CAM, routing, the key flags and the output-encryption server; no firmware commands, no reboot.
class ReceiverK500CAPRORSACS final : public SignedModel<K500ReceiverBase, R_K500CAPRORSACS> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500CAPRORSACS() override;
};
