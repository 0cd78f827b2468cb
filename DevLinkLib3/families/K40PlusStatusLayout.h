#pragma once

#include <cstdint>
#include <span>
#include <string>

// The 426-byte status report of the K40-plus family: the text of each field the console reads.
namespace K40PlusStatus {

constexpr int kReportLength = 426;
constexpr int kMacOffset = 34;

// The text of a status field, or the empty text when the report carries no value for the id.
// STATUS_TIMESTAMP is not a field of the report and gives the empty text here. row matters only
// for CA_PROGRAM_STATUS (rows 0-15; any other row gives "0"). jplusStrength selects the
// signal-strength scale of the K40J-plus model (model number 10). A report shorter than
// kReportLength gives the empty text for every id.
std::string FieldText(int id, std::span<const uint8_t> report, int row, bool jplusStrength);

// The identity texts the report carries (versions and MAC); the empty text for any other id.
std::string IdentityText(int id, std::span<const uint8_t> report);

}  // namespace K40PlusStatus
