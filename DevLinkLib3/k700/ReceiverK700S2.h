#pragma once

#include "k700/K700Model.h"

// K700S2 (model R_K700S2): the K700 with DVB-S2 reception.
class ReceiverK700S2 final : public K700Model<R_K700S2> {
public:
    using K700Model::K700Model;
    ~ReceiverK700S2() override;
};
