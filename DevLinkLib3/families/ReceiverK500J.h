#pragma once

#include "families/K500ReceiverBase.h"
#include "families/SignedModel.h"

// The K500J model: the basic tables and the network code download; no FPGA.
class ReceiverK500J final : public SignedModel<K500ReceiverBase, R_K500J> {
public:
    using SignedModel::SignedModel;
    ~ReceiverK500J() override;
};
