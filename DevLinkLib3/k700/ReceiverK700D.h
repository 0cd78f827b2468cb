#pragma once

#include "k700/K700Model.h"

// K700D (model R_K700D): DVB-S2, the PID table with MPE, IP remap with the multicast source switch.
class ReceiverK700D final : public K700Model<R_K700D> {
public:
    using K700Model::K700Model;
    ~ReceiverK700D() override;
};
