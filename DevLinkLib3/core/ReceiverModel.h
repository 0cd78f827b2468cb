#pragma once

#include <string>

// The receiver model numbers that DEVICE_TYPE holds as decimal text.
enum ReceiverModel : int {
    R_K40 = 1,
    R_K40_V1 = 2,
    R_K40_V2_1 = 3,
    R_K40_V3 = 4,
    R_M40 = 5,
    R_K40V = 6,
    R_K40CA = 7,
    R_M40V = 8,
    R_K40J = 9,
    R_K40JPLUS = 10,
    R_K40FK = 11,
    R_K40PLUS = 12,
    R_K40CAPRO = 13,
    R_K40FKPRO = 14,
    R_K40PLUSPRO = 15,
    R_K40IPREMAP = 16,
    R_K500 = 17,
    R_K500PRO = 18,
    R_K500CA = 19,
    R_K500CAPRO = 20,
    R_K500CAPROCS = 21,
    R_K500CAPROCS2 = 22,
    R_K500CAPRORSACS = 23,
    R_K500FK = 24,
    R_K500FKPRO = 25,
    R_K500V = 26,
    R_K500VCA = 27,
    R_K500J = 28,
    R_K700N = 29,
    R_K700 = 30,
    R_K700CA = 31,
    R_K700S2 = 32,
    R_K700D = 33,
    R_K700DFK = 34,
    R_K700J = 35,
    R_K700E = 36,
    R_K700R = 37,
    R_K700M = 38,
    R_K700MCA = 39,
    R_K700S2CA = 40,
    R_K700V = 41,
    R_K700VCA = 42,
    R_K700VS2 = 43,
    R_K700VS2CA = 44,
};

constexpr int kReceiverModelCount = 45;  // 0 .. 44

// The display name of a model ("K500CA Pro"); "Unknown" outside 0 .. 44.
const char* ReceiverModelDisplayName(int model);
// The enumerator name ("R_K500CAPRO"), or nullptr for model 0 and numbers outside 0 .. 44.
const char* ReceiverModelEnumerator(int model);
// The configuration root tag ("K500CAPRO_CONFIG"), empty for models 0 and 1 and numbers outside 1 .. 44.
std::string ReceiverModelConfigTag(int model);
