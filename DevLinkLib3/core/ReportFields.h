#pragma once

#include <cstdint>
#include <span>
#include <string>

// Reading the fields of a status report and writing their texts. Multi-byte fields are
// big-endian. Every reader checks the field lies inside the report; a field outside reads 0
// (Holds tells whether it lies inside). Numbers are written without the locale.
class ReportFields {
public:
    explicit ReportFields(std::span<const uint8_t> report) : bytes_(report) {}

    // Whether the size bytes at offset lie inside the report.
    bool Holds(size_t offset, size_t size) const { return offset <= bytes_.size() && size <= bytes_.size() - offset; }
    uint8_t U8(size_t offset) const { return offset < bytes_.size() ? bytes_[offset] : 0; }
    bool Bit(size_t offset, int bit) const { return ((U8(offset) >> bit) & 1) != 0; }
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(U8(offset) << 8 | U8(offset + 1)); }
    int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
    uint32_t U24(size_t offset) const { return static_cast<uint32_t>(U8(offset)) << 16 | U16(offset + 1); }
    // A 64-bit total from four 16-bit words, given from the most to the least significant.
    uint64_t Total(size_t w3, size_t w2, size_t w1, size_t w0) const
    {
        return uint64_t{U16(w3)} << 48 | uint64_t{U16(w2)} << 32 | uint64_t{U16(w1)} << 16 | U16(w0);
    }
    // "%d.%d.%d.%d" of four bytes.
    std::string Address(size_t offset) const;
    // "%02x-%02x-%02x-%02x-%02x-%02x" of six bytes.
    std::string Mac(size_t offset) const;

private:
    std::span<const uint8_t> bytes_;
};

// The value of VITERBI_RATE for a demodulator's DVB-S code rate code (0 1/2, 1 2/3, 2 3/4, 4 5/6,
// 6 7/8); 0 for any other code.
int CodeRateValue(unsigned code);

// The fields that the K500-generation layouts (the K500 family, whose first 136 bytes the K500V and
// K500VCA report, and the K40-plus family) place alike: firmware nibbles at 33, addresses at 44, 48
// and 52, unicast port at 56, symbol rate at 60, L-band frequency at 62, the LNB bits of byte 64.
// The empty text for any other id.
std::string SharedFieldText(int id, const ReportFields& r);
// LO_FREQUENCY and CARRIER_OVER_LO from the signed LO word at offset; empty for other ids.
std::string LoFieldText(int id, const ReportFields& r, size_t offset);
// CARRIER_FREQUENCY: the whole MHz of an L-band word in tenths of MHz (read signed or unsigned, as
// the layout has it), then the carrier offset in kHz, "+" before an offset above 0
// ("1234 MHz (+5 kHz)", "1234 MHz (0 kHz)").
std::string CarrierFrequencyKHz(int lbandTenths, int offsetKHz);
// A CA_PROGRAM_STATUS row of the 16 words at offset; "0" for a row outside 0-15.
std::string CaRowText(const ReportFields& r, size_t offset, int row);

namespace ReportText {
std::string Decimal(int64_t value);
std::string Decimal(uint64_t value);
inline std::string Decimal(int value) { return Decimal(static_cast<int64_t>(value)); }
inline std::string Decimal(unsigned value) { return Decimal(static_cast<uint64_t>(value)); }
inline std::string Flag(bool on) { return on ? "1" : "0"; }
// "%f": six decimals ("%.1f" and the like with another count).
std::string Fixed(double value, int decimals = 6);
// "%.2e" ("%.3e" and the like with another count of decimals).
std::string Scientific(double value, int decimals = 2);
}  // namespace ReportText
