#pragma once

#include <cstdint>
#include <span>
#include <string>

// The status report of the K500 generation: the text of each field the console reads. The K500
// family reports 424 bytes; the K500V and K500VCA report the first 136 of them alone (the head),
// which hold every field but the CA program states at 392 and the key flags at 12 and 14.
namespace K500Status {

constexpr int kReportLength = 424;
constexpr int kHeadLength = 136;
constexpr int kMacOffset = 34;

// The text of a field of the head, or the empty text when the head carries no value for the id.
// STATUS_TIMESTAMP is not a field of the report and gives the empty text here; so do RSA_FLAG,
// CS_FLAG and CA_PROGRAM_STATUS, which only the whole report reads. A report shorter than
// kHeadLength gives the empty text for every id.
std::string HeadFieldText(int id, std::span<const uint8_t> report);

// The text of a field of the whole report: the head's fields, the key flags and CA_PROGRAM_STATUS
// (row 0-15; any other row gives "0"). A report shorter than kReportLength gives the empty text
// for every id.
std::string FieldText(int id, std::span<const uint8_t> report, int row);

// The identity texts the head carries (versions and MAC); the empty text for any other id, and for
// every id of a report shorter than kHeadLength.
std::string HeadIdentityText(int id, std::span<const uint8_t> report);
// The same for a whole report: the empty text when it is shorter than kReportLength.
std::string IdentityText(int id, std::span<const uint8_t> report);

}  // namespace K500Status
