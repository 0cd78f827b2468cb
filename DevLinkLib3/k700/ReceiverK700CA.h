#pragma once

#include "k700/K700Model.h"

// K700CA (model R_K700CA): the K700 with a conditional-access module.
class ReceiverK700CA final : public K700Model<R_K700CA> {
public:
    using K700Model::K700Model;
    ~ReceiverK700CA() override;
};
