#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The status report of a K700 receiver, its answer to K700Opcode::GetStatus: 94 bytes, words
// big-endian unless said otherwise.
//
//  0 opcode echo        2 lock word (0 none, 1 carrier, 2 or more also data)
//  4 frequency offset in kHz, signed                 6 locked symbol rate
//  8 signal type, low byte first (0 DVB-S)          10 DVB-S code rate index
// 12 DVB-S2 MODCOD     14 modulation    16 pilots    18 frame length    22 spectral inversion
// 24 level in dBm, signed                           26 carrier to noise in tenths of a dB, signed
// 28 Viterbi BER x 10^9 (32 bits)                   32 LDPC BER x 4 (32 bits; 10000000: none)
// 39 CAM state         40 bit 7: an MMI object waits                     41 CAM kind (0 or 0x80)
// 44 bit 15: LNB fault
// 46, 54, 62, 70, 78, 86: totals of accepted DVB packets, uncorrectable packets, MPE packets,
//    Ethernet packets out, in and receive errors; each four words, the least significant first.
class K700StatusReport {
public:
    static constexpr size_t kSize = 94;

    // A report of any length: the receiver's answer is not checked for it, and every field that
    // does not lie wholly inside the bytes given reads as no value.
    explicit K700StatusReport(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // The current-value text of a status parameter, or the empty text when the report has no
    // value for it (an id it does not carry, a field beyond its end, a value out of range where
    // the receiver's own numbers have none). lbandFrequency is the receiver's L-band frequency in
    // MHz, which CARRIER_FREQUENCY shows beside the offset. STATUS_TIMESTAMP is the time of
    // decoding, not a field of the report.
    std::string FieldText(int id, float lbandFrequency) const;

private:
    bool Holds(size_t offset, size_t size) const { return offset + size <= bytes_.size(); }
    uint16_t Word(size_t offset) const { return static_cast<uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]); }
    int16_t SignedWord(size_t offset) const { return static_cast<int16_t>(Word(offset)); }
    uint32_t Long(size_t offset) const { return static_cast<uint32_t>(Word(offset)) << 16 | Word(offset + 2); }
    uint64_t Total(size_t offset) const;

    std::span<const uint8_t> bytes_;
};
