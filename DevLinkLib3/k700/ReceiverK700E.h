#pragma once

#include "k700/K700Model.h"

// K700E (model R_K700E): DVB-S2, the PID table with MPE, IP remap with the multicast source switch.
class ReceiverK700E final : public K700Model<R_K700E> {
public:
    using K700Model::K700Model;
    ~ReceiverK700E() override;
};
