#pragma once

#include "k700/K700Model.h"

// K700DFK (model R_K700DFK): the K700D with fixed keys.
class ReceiverK700DFK final : public K700Model<R_K700DFK> {
public:
    using K700Model::K700Model;
    ~ReceiverK700DFK() override;
};
