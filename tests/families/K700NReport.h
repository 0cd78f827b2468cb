#pragma once

#include <cstdint>
#include <vector>

#include "tests/families/FamilyReports.h"

namespace familytest {

// A K700N status report: type code 0x90 at 32, byte 33 the firmware byte (2.10 unless told), the
// MAC at 4-9, FPGA 1.4 at 2-3.
inline std::vector<uint8_t> K700NReport(uint8_t firmware = 0x2a, uint8_t typeCode = 0x90)
{
    std::vector<uint8_t> report(130, 0);
    report[32] = typeCode;
    report[33] = firmware;
    for (size_t i = 0; i < kReportMac.size(); ++i) report[4 + i] = kReportMac[i];
    report[2] = 1;
    report[3] = 4;
    return report;
}

}  // namespace familytest
