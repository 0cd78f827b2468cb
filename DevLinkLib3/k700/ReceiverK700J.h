#pragma once

#include "k700/K700Model.h"

// K700J (model R_K700J): DVB-S2 and the PID table only; found and listed, never configured.
class ReceiverK700J final : public K700Model<R_K700J> {
public:
    using K700Model::K700Model;
    ~ReceiverK700J() override;
};
