#pragma once

#include <cstdint>
#include <span>
#include <string>

// The 130-byte status report of the K700N: the text of each field the console reads.
namespace K700NStatus {

constexpr int kReportLength = 130;
constexpr int kMacOffset = 4;

// The text of a status field, or the empty text when the report carries no value for the id
// (the identity-only fields, PID_COUNT and every id the layout lacks). STATUS_TIMESTAMP is not a
// field of the report and gives the empty text here. A report shorter than kReportLength gives
// the empty text for every id.
std::string FieldText(int id, std::span<const uint8_t> report);

// The identity texts the report carries (DSP, CAM and FPGA versions and the MAC); the empty text
// for any other id.
std::string IdentityText(int id, std::span<const uint8_t> report);

}  // namespace K700NStatus
