#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ReportFields.h"

// The fields that the K500 and K40-plus layouts place alike: firmware nibbles at 33, addresses at
// 44, 48 and 52, unicast port at 56, symbol rate at 60, L-band frequency at 62, the LNB bits of
// byte 64. The empty text for any other id.
std::string SharedFieldText(int id, const ReportFields& r);
// LO_FREQUENCY and CARRIER_OVER_LO from the signed LO word at offset; empty for other ids.
std::string LoFieldText(int id, const ReportFields& r, size_t offset);
// CARRIER_FREQUENCY: the whole MHz of an L-band word in tenths of MHz, then the carrier offset in
// kHz, "+" before an offset above 0 ("1234 MHz (+5 kHz)", "1234 MHz (0 kHz)").
std::string CarrierFrequencyKHz(unsigned lbandTenths, int offsetKHz);
// A CA_PROGRAM_STATUS row of the 16 words at offset; "0" for a row outside 0-15.
std::string CaRowText(const ReportFields& r, size_t offset, int row);
