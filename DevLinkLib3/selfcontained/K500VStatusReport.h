#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "selfcontained/K500VTraits.h"

// The 136-byte status report of the K500V and K500VCA: the head of the K500 family's report
// (core/K500StatusLayout.h), read for the ids the two models support.
namespace K500VStatusReport {

constexpr int kLength = 136;
constexpr int kMacOffset = 34;

// The status text of an id, or the empty text when the report gives the id no value: an id the
// report does not carry (identity, list sizes, RECEIVER_IP, PID_COUNT and every id the models
// lack), TOTAL_ETHERNET_PACKETS_OUT of the K500V, and every id of a report shorter than kLength.
// STATUS_TIMESTAMP is not in the report and is left to the caller.
std::string FieldText(const K500VTraits& traits, int id, std::span<const uint8_t> report);

// The identity texts of the report: RECEIVER_MAC, the DSP, FPGA and CAM versions; the empty text
// for any other id and for a report shorter than kLength.
std::string IdentityText(int id, std::span<const uint8_t> report);

}  // namespace K500VStatusReport
