#pragma once

#include "k700/K700Model.h"

// K700M (model R_K700M): DVB-S2, video programs with their details, remap rules with ports, gateway and
// source remap.
class ReceiverK700M final : public K700Model<R_K700M> {
public:
    using K700Model::K700Model;
    ~ReceiverK700M() override;
};
