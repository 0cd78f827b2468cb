#pragma once

#include "k700/K700Model.h"

// K700VCA (model R_K700VCA): the K700V with a conditional-access module.
class ReceiverK700VCA final : public K700Model<R_K700VCA> {
public:
    using K700Model::K700Model;
    ~ReceiverK700VCA() override;
};
