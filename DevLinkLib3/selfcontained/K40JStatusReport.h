#pragma once

#include <cstdint>
#include <span>
#include <string>

// The K40J's one datagram, 180 bytes: the answer to a StatusRequest and what discovery finds the
// receiver by. It carries the identity (type code, firmware, MAC), the network and RF settings in
// force and the live status. Multi-byte fields are big-endian; a 64-bit total is four 16-bit
// words, the most significant first.
//
// Both readers give the empty text for an id the layout does not carry and for a field that lies
// beyond the bytes given, so a datagram cut short yields nothing of what it lacks.
namespace K40JStatusReport {

constexpr uint8_t kTypeCode = 0x55;
constexpr size_t kLength = 180;
constexpr size_t kTypeOffset = 32;
constexpr size_t kMacOffset = 34;

// DSP_VERSION and DSP_REVISION (byte 33), RF_FIRMWARE_VERSION (60-61) and RECEIVER_MAC (34-39).
std::string IdentityText(int id, std::span<const uint8_t> report);
// Every status and settings value of the layout (not the MAC and RF firmware, which are identity
// only); STATUS_TIMESTAMP is the current time, PID_COUNT is always empty (the store counts rows).
std::string FieldText(int id, std::span<const uint8_t> report);

// The formulas of the live values, on the report's raw fields.
// The error rate of the 24-bit mantissa over 10 to the exponent.
double ErrorRate(uint32_t mantissa, uint8_t exponent);
// CARRIER_TO_NOISE estimated from the error rate, which only the 3/4 code rate (code 2) reports.
std::string CarrierToNoiseText(uint8_t codeRate, double errorRate);
// SIGNAL_STRENGTH_AS_PERCENTAGE from the AGC (a lower AGC is a stronger signal), the data lock and
// the demodulator's gain step (1, 2, 4 or 8).
int SignalPercentage(uint8_t agc, bool dataLock, uint8_t gainStep);

}  // namespace K40JStatusReport
