#pragma once

#include "k700/K700Model.h"

// K700R (model R_K700R): DVB-S2 and the PID table only.
class ReceiverK700R final : public K700Model<R_K700R> {
public:
    using K700Model::K700Model;
    ~ReceiverK700R() override;
};
