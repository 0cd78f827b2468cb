#pragma once

#include "k700/K700Model.h"

// K700VS2CA (model R_K700VS2CA): the K700VS2 with a conditional-access module.
class ReceiverK700VS2CA final : public K700Model<R_K700VS2CA> {
public:
    using K700Model::K700Model;
    ~ReceiverK700VS2CA() override;
};
