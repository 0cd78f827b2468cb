#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "core/CommandAuth.h"
#include "families/K500K40PlusModelTable.h"

namespace familytest {

constexpr std::array<uint8_t, 6> kReportMac = {0x02, 0x51, 0x73, 0x10, 0x20, 0x30};
constexpr const char* kReportMacText = "02-51-73-10-20-30";

// A status report of the model's family layout (424 or 426 bytes): type code at 32, byte 33
// the firmware byte, the MAC at 34-39, FPGA 3.1 at 4-5 and the version word 0x0452 at 58.
inline std::vector<uint8_t> FamilyReport(const SignedModelInfo& model, uint8_t firmware = 0x48)
{
    std::vector<uint8_t> report(model.family == SignedFamily::K500 ? 424 : 426, 0);
    report[32] = model.typeCode;
    report[33] = firmware;
    for (size_t i = 0; i < kReportMac.size(); ++i) report[34 + i] = kReportMac[i];
    report[4] = 3;
    report[5] = 1;
    report[58] = 0x04;
    report[59] = 0x52;
    return report;
}

// Signs a body with a fixed nonce as the writers do with a fresh one, under the report MAC and the
// password "secret"; the receiver's check of the tag accepts it.
inline std::vector<uint8_t> Signed(std::span<const uint8_t> body, uint16_t nonce)
{
    CommandAuthContext context;
    SetContextMac(context, kReportMacText);
    SetContextPassword(context, "secret");
    std::vector<uint8_t> message(body.begin(), body.end());
    EXPECT_TRUE(SignCommandMessage(context, message.data(), message.size(), nonce));
    EXPECT_TRUE(HmacSha1Verify(context, message.data(), message.size()));
    return message;
}

}  // namespace familytest
