/*
 * Maps a model number to its texts through two tables indexed directly by that number. InRange
 * guards each lookup, so a number read from outside the program cannot index past a table.
 */
#include "core/ReceiverModel.h"

namespace {

// The position is the model number, so a new model needs its row at the same place here, in
// kEnumerators and in the enum, with kReceiverModelCount raised. A missing row would still compile
// and leave a null pointer at the end.
constexpr const char* kDisplayNames[kReceiverModelCount] = {
    "Any",
    "Unknown",
    "K40 V1",
    "K40 V2.1",
    "K40 V3",
    "M40",
    "K40V",
    "K40CA",
    "M40V",
    "K40J",
    "K40J+",
    "K40FK",
    "K40+",
    "K40CA Pro",
    "K40FK Pro",
    "K40+ Pro",
    "K40+ IP Remap",
    "K500",
    "K500 Pro",
    "K500CA",
    "K500CA Pro",
    "K500CA-CS",
    "K500CA-CS2",
    "K500CA-RSA-CS",
    "K500FK",
    "K500FK Pro",
    "K500V",
    "K500VCA",
    "K500J",
    "K700N",
    "K700",
    "K700CA",
    "K700S2",
    "K700D",
    "K700DFK",
    "K700J",
    "K700E",
    "K700R",
    "K700M",
    "K700MCA",
    "K700S2CA",
    "K700V",
    "K700VCA",
    "K700VS2",
    "K700VS2CA"};

constexpr const char* kEnumerators[kReceiverModelCount] = {
    nullptr,
    "R_K40",
    "R_K40_V1",
    "R_K40_V2_1",
    "R_K40_V3",
    "R_M40",
    "R_K40V",
    "R_K40CA",
    "R_M40V",
    "R_K40J",
    "R_K40JPLUS",
    "R_K40FK",
    "R_K40PLUS",
    "R_K40CAPRO",
    "R_K40FKPRO",
    "R_K40PLUSPRO",
    "R_K40IPREMAP",
    "R_K500",
    "R_K500PRO",
    "R_K500CA",
    "R_K500CAPRO",
    "R_K500CAPROCS",
    "R_K500CAPROCS2",
    "R_K500CAPRORSACS",
    "R_K500FK",
    "R_K500FKPRO",
    "R_K500V",
    "R_K500VCA",
    "R_K500J",
    "R_K700N",
    "R_K700",
    "R_K700CA",
    "R_K700S2",
    "R_K700D",
    "R_K700DFK",
    "R_K700J",
    "R_K700E",
    "R_K700R",
    "R_K700M",
    "R_K700MCA",
    "R_K700S2CA",
    "R_K700V",
    "R_K700VCA",
    "R_K700VS2",
    "R_K700VS2CA"};

bool InRange(int model) { return model >= 0 && model < kReceiverModelCount; }

}  // namespace

const char* ReceiverModelDisplayName(int model)
{
    return InRange(model) ? kDisplayNames[model] : "Unknown";
}

const char* ReceiverModelEnumerator(int model)
{
    return InRange(model) ? kEnumerators[model] : nullptr;
}

std::string ReceiverModelConfigTag(int model)
{
    // Besides model 1, this turns away model 0, whose enumerator is null and could not be offset
    // by 2 below.
    if (model <= R_K40 || !InRange(model)) return {};
    // Skipping two characters drops the "R_" prefix: model 20 goes from "R_K500CAPRO" to
    // "K500CAPRO_CONFIG".
    return std::string(kEnumerators[model] + 2) + "_CONFIG";
}
