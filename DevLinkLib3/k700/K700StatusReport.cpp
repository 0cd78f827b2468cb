/*
 * Decodes the status report of a K700 receiver into display text, one parameter at a time.
 * FieldText picks the field by parameter id, and its local helpers check that the field's bytes
 * are present before any accessor reads them. A field beyond the end of a short report therefore
 * gives empty text instead of an out-of-range read. Nothing is cached: each call decodes the bytes
 * again from the span, whose storage must outlive the report object.
 */
#include "k700/K700StatusReport.h"

#include "core/ReceiverParam.h"
#include "core/Timestamp.h"
#include "core/ReportFields.h"

namespace {

constexpr uint32_t kNoLdpcRate = 10000000;

// The signal level as a percentage: nothing below -74 dBm, full from -25 dBm up.
double LevelPercentage(int level)
{
    if (level <= -75) return 0;
    // The line meets both limits: -74 gives 2, -50 gives 50 and -25 gives 100.
    if (level <= -25) return 2.0 * level + 150;
    return 100;
}

}  // namespace

// Joins four big-endian words sent least significant first, so bytes 00 05 00 01 00 00 00 00 give
// 0x10005, or 65541. It does no bounds check; the caller must have made sure that eight bytes are
// there.
uint64_t K700StatusReport::Total(size_t offset) const
{
    return uint64_t{Word(offset + 6)} << 48 | uint64_t{Word(offset + 4)} << 32 | uint64_t{Word(offset + 2)} << 16 |
           Word(offset);
}

std::string K700StatusReport::FieldText(int id, float lbandFrequency) const
{
    using namespace ReportText;
    // The field of `size` bytes at `offset` when the report holds it, else no value.
    auto field = [&](size_t offset, size_t size, auto text) -> std::string {
        // The text callback runs only after the check, which is why the callbacks below may index
        // the bytes freely.
        return Holds(offset, size) ? std::string(text()) : std::string();
    };
    auto flagWord = [&](size_t offset) { return field(offset, 2, [&] { return Flag(Word(offset) != 0); }); };
    auto total = [&](size_t offset) { return field(offset, 8, [&] { return Decimal(Total(offset)); }); };

    switch (id) {
    case STATUS_TIMESTAMP: return FormatTimestamp();
    case CARRIER_FREQUENCY:
        return field(4, 2, [&] {
            const int offset = SignedWord(4);
            // Only a positive offset needs an explicit plus, since a negative number brings its
            // own sign and zero shows none.
            return Fixed(lbandFrequency, 1) + " MHz (" + (offset > 0 ? "+" : "") + Decimal(offset) + " kHz)";
        });
    case DVB_SIGNAL_TYPE: return field(8, 2, [&] { return Decimal(unsigned{bytes_[8]} + 256u * bytes_[9]); });
    case MODULATION:
        return field(14, 2, [&] { return Word(14) <= 3 ? Decimal(unsigned{Word(14)}) : std::string(); });
    case VITERBI_RATE: return field(10, 2, [&] { return Decimal(CodeRateValue(Word(10))); });
    case MODCOD:
        // A MODCOD outside 1-28 reads as 0, unlike an unknown modulation, which reads as no value.
        return field(12, 2, [&] { return Decimal(Word(12) >= 1 && Word(12) <= 28 ? unsigned{Word(12)} : 0u); });
    case SIGNAL_STRENGTH_AS_DBM:
        return field(2, 2, [&] {
            // Without a carrier the level word is not consulted, so even a report too short to
            // hold it gives this floor value.
            if (Word(2) == 0) return std::string("-100");
            return field(24, 2, [&] { return Decimal(SignedWord(24) >= 5 ? 100 : int{SignedWord(24)}); });
        });
    case SIGNAL_STRENGTH_AS_PERCENTAGE:
        return field(2, 2, [&] {
            if (Word(2) == 0) return std::string("0.0");
            return field(24, 2, [&] { return Fixed(LevelPercentage(SignedWord(24))); });
        });
    case SIGNAL_LOCK: return flagWord(2);
    case DATA_LOCK:
        // The eight bytes span both the lock word and the signal type. Lock word 1 counts as data
        // lock for type 0 but not for any other type, which needs 2 or more.
        return field(2, 8, [&] { return Flag(Word(8) != 0 ? Word(2) > 1 : Word(2) != 0); });
    case LNB_FAULT: return field(44, 2, [&] { return Flag((Word(44) & 0x8000) != 0); });
    case VBER: return field(28, 4, [&] { return Scientific(static_cast<int32_t>(Long(28)) / 1e9); });
    case LDPC_BER:
        return field(32, 4, [&] {
            // The marker must be caught before scaling, or it would show as a rate of 2500000.
            if (Long(32) == kNoLdpcRate) return std::string("N/A");
            return Scientific(static_cast<int32_t>(Long(32)) / 4.0, 3);
        });
    case CARRIER_TO_NOISE: return field(26, 2, [&] { return Fixed(SignedWord(26) / 10.0); });
    case FREQUENCY_OFFSET: return field(4, 2, [&] { return Decimal(int{SignedWord(4)}); });
    case LOCKED_SYMBOL_RATE: return field(6, 2, [&] { return Decimal(unsigned{Word(6)}); });
    case SPECTRAL_INVERSION_FLAG: return flagWord(22);
    case PILOT_SYMBOL_FLAG: return flagWord(16);
    case FRAME_LENGTH: return flagWord(18);
    case TOTAL_DVB_PACKETS_ACCEPTED: return total(46);
    case TOTAL_UNCORRECTABLE_TS_PACKETS: return total(54);
    case TOTAL_MPE_PACKETS: return total(62);
    case TOTAL_ETHERNET_PACKETS_OUT: return total(70);
    case TOTAL_ETHERNET_PACKETS_IN: return total(78);
    case TOTAL_ETHERNET_RECEIVE_ERRORS: return total(86);
    case CAM_STATUS: return field(39, 1, [&] { return Decimal(unsigned{bytes_[39]}); });
    case CAM_TYPE:
        return field(41, 1, [&] {
            switch (bytes_[41]) {
            case 0x00: return std::string("0");
            case 0x80: return std::string("1");
            default: return std::string();
            }
        });
    case MMI_FLAG: return field(40, 1, [&] { return Flag((bytes_[40] & 0x80) != 0); });
    default: return {};  // PID_COUNT and VPROGRAM_COUNT among them: the receiver object recounts those
    }
}
