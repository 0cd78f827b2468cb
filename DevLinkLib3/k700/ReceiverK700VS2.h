#pragma once

#include "k700/K700Model.h"

// K700VS2 (model R_K700VS2): the K700V with DVB-S2 reception.
class ReceiverK700VS2 final : public K700Model<R_K700VS2> {
public:
    using K700Model::K700Model;
    ~ReceiverK700VS2() override;
};
