#pragma once

#include "k700/K700Model.h"

// K700MCA (model R_K700MCA): the K700M with a conditional-access module.
class ReceiverK700MCA final : public K700Model<R_K700MCA> {
public:
    using K700Model::K700Model;
    ~ReceiverK700MCA() override;
};
