#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/ReceiverParam.h"

// The attribute words of the eighteen K500 and K40-plus models.
//
// Every id that any of these models supports carries one and the same word in every model
// that has it, so a model's attribute table is the word of each id (the word table) restricted
// to the ids the model supports (the union of a few named id sets and single ids).

enum class SignedFamily { K500, K40Plus };

// The named id sets from which the models are composed.
enum class IdSet { Common, K500Core, K40PlusCore, Firmware, Fpga, Ca, Routing, Stream, FixedKey, IpRemap };

struct SignedModelInfo {
    const char* className;
    SignedFamily family;
    int model;             // ReceiverModel number, what GetModel answers
    uint8_t typeCode;      // DeviceTypeCode in byte 32 of the model's reports, what GetTypeCode answers
    int supportedIdCount;  // how many ids the model supports
};

using AttributeWords = std::array<uint16_t, MAX_RECEIVER_PARAM>;

// The eighteen models, K500 family first.
std::span<const SignedModelInfo> SignedFamilyModels();
// The row of one model number; nullptr for a model that is not one of the eighteen.
const SignedModelInfo* FindSignedModel(int model);
// The full attribute table of one of the eighteen models (all zero for any other number).
const AttributeWords& SignedModelAttributes(int model);
// The word that every model supporting the id gives it, 0 for an id none of them supports.
uint16_t SignedFamilyWord(int id);
