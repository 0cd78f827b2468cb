#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/ReceiverParam.h"

// The fifteen K700 models and their parameter sets.
//
// Every K700 model supports a common set of 54 ids and adds named groups of ids to it; an id
// carries the same attribute word in every model that has it.
namespace k700 {

enum Group : unsigned {
    S2 = 1u << 0,      // DVB-S2 reception
    Pid = 1u << 1,     // the PID table and MPE
    FK = 1u << 2,      // fixed keys
    Remap = 1u << 3,   // IP remap rules
    Msr = 1u << 4,     // the multicast source remap switch
    RemapX = 1u << 5,  // remap rules with ports, gateway and per-rule source remap
    VProg = 1u << 6,   // video programs and the program guide
    VDet = 1u << 7,    // program details and transport stream forwarding
    Dhcp = 1u << 8,
    Cam = 1u << 9,     // the conditional-access module
};

struct ModelInfo {
    const char* className;
    int model;          // ReceiverModel number, what GetModel answers
    uint16_t typeCode;  // DeviceTypeCode of the model's IdentifyReply, what GetTypeCode answers
    unsigned groups;    // Group bits
};

using AttributeWords = std::array<uint16_t, MAX_RECEIVER_PARAM>;

// The fifteen models in model number order.
std::span<const ModelInfo> Models();
// The row of a model number; nullptr for a number that is not a K700 model.
const ModelInfo* FindModel(int model);
// The attribute words of a K700 model (all zero for any other number).
const AttributeWords& ModelAttributes(int model);

}  // namespace k700
