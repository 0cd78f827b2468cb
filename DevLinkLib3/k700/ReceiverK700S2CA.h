#pragma once

#include "k700/K700Model.h"

// K700S2CA (model R_K700S2CA): the K700S2 with a conditional-access module.
class ReceiverK700S2CA final : public K700Model<R_K700S2CA> {
public:
    using K700Model::K700Model;
    ~ReceiverK700S2CA() override;
};
