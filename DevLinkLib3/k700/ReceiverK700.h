#pragma once

#include "k700/K700Model.h"

// K700 (model R_K700): video programs and the program guide, IP remap with the multicast source switch, DHCP.
class ReceiverK700 final : public K700Model<R_K700> {
public:
    using K700Model::K700Model;
    ~ReceiverK700() override;
};
