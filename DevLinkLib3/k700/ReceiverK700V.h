#pragma once

#include "k700/K700Model.h"

// K700V (model R_K700V): the K700 with program details and transport stream forwarding.
class ReceiverK700V final : public K700Model<R_K700V> {
public:
    using K700Model::K700Model;
    ~ReceiverK700V() override;
};
