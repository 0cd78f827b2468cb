#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/ParamValue.h"

class ReceiverDevice;

// The live status display as plain data: the values of one status report go in, what the main
// window's status area and tray icon show comes out. Nothing here touches a widget or a thread.

// The current values the display reads from one report.
class StatusValues {
public:
    // A supported id with a valid value; name is the display name of its number, for the ids the
    // display shows by name (MODCOD, TARGET_MODCOD, VITERBI_RATE, SPECTRAL_INVERSION_FLAG).
    StatusValues& Set(int id, const std::string& text, const std::string& name = {});
    // A supported id whose value is not valid.
    StatusValues& Support(int id);

    bool Has(int id) const;
    // The value, or the empty (invalid) one for an id the receiver does not support: false for a
    // flag, 0 for a number.
    const ParamValue& Value(int id) const;
    bool Flag(int id) const { return Value(id).AsBool(); }
    std::string Text(int id) const;
    std::string Name(int id) const;

private:
    struct Entry {
        ParamValue value;
        std::string name;
    };
    std::map<int, Entry> entries_;
};

// Reads every value the display uses in one go under the receiver's values lock, so that a
// redraw never mixes two reports.
StatusValues ReadStatusValues(ReceiverDevice& device);

// A 64-bit packet counter and the point of its last reset.
struct PacketCount {
    uint64_t count = 0;
    uint64_t baseline = 0;

    // Adds a report's count of packets since the previous report (0 to 65535).
    void Add(const ParamValue& value);
    // The receiver's own total replaces the count. A total below the reset point means the
    // receiver started counting again: the display restarts from zero rather than wrapping.
    void Take(const ParamValue& value);
    uint64_t SinceReset() const { return count - baseline; }
};

// The packet counters of the status area and what their Reset buttons do.
struct StatusCounters {
    PacketCount ethernetSent, ethernetReceived, ethernetErrors;
    uint32_t ethernetDropped = 0;
    PacketCount dvbAccepted, mpePackets;
    uint32_t dvbScrambled = 0, dvbClear = 0, dvbBadSync = 0;
    PacketCount uncorrectables;

    // One report: every counter whose parameters the receiver supports; the uncorrectables only
    // while the signal is locked.
    void Update(const StatusValues& report);
    void ResetEthernet();
    void ResetDvb();
    // receiverTotal: the receiver reports TOTAL_UNCORRECTABLE_TS_PACKETS.
    void ResetUncorrectables(bool receiverTotal);
    // Every counter and reset point back to zero.
    void Clear() { *this = StatusCounters(); }
};

enum class Light { Grey, Red, Yellow, Green };

// What the status area shows. Each redraw starts from the previous view: a value the report
// leaves alone stays as it was.
struct StatusView {
    Light status = Light::Grey, signal = Light::Grey, data = Light::Grey, caModule = Light::Grey, lnb = Light::Grey;
    int bar = 0;                 // signal strength, 0 to 100
    bool overflowStrip = false;  // the red strip over the bar: the percentage exceeds 100
    std::string signalText;
    std::string signalGroup = "Signal Parameters";
    std::string codingLabel = "Coding Rate";
    std::string coding;
    std::string errorRateLabel = "Viterbi BER";
    std::string errorRate;
    bool bchRow = true;
    std::string bchBer;
    std::string uncorrectables;
    std::string carrierToNoise;
    std::string frequencyLabel = "Carrier Freq.";
    std::string frequency;
    std::string symbolRate;
    std::string spectrum;  // its row is never shown
    // The counter area; a row whose parameter the receiver does not report is hidden.
    std::string ethernetSent, ethernetReceived, ethernetErrors, ethernetDropped;
    bool ethernetDroppedRow = true;
    std::string dvbAccepted, dvbBadSync, dvbClear, dvbScrambled, mpePackets;
    bool dvbBadSyncRow = true, dvbClearRow = true, dvbScrambledRow = true, mpeRow = false;

    bool operator==(const StatusView&) const = default;
};

// The redraw for a new report (the counters already updated from it).
StatusView ComposeStatusView(const StatusValues& report, const StatusCounters& counters, StatusView view);
// The counter area alone; without a report the rows keep their visibility.
void ComposeCounterArea(const StatusValues* report, const StatusCounters& counters, StatusView& view);
// The look of a receiver that stopped reporting.
StatusView NotRespondingView(StatusView view);

// The tray states.
enum TrayState { kTrayNone = 0, kTrayNoLock = 1, kTraySignalLock = 2, kTrayDataLock = 3, kTrayRefresh = 4 };

// The tray icon of a tray state: no lock, signal lock, signal and data lock; not responding for
// any other state.
int TrayIconFor(int state);

// More than this many whole seconds without a report: the receiver is not responding.
inline constexpr int64_t kSilentSecondsAllowed = 2;
// Every this many ticks the tray icon is set again with the next report.
inline constexpr int kTrayRefreshTicks = 20;

// The state of the status display between ticks of the status timer.
struct LiveStatus {
    bool receiverResponding = false;
    bool newStatusThisTick = false;
    int trayState = kTrayNone;
    int timerTicks = 0;
    StatusCounters counters;
    std::optional<StatusValues> lastReport;
    StatusView view;

    // One tick of the status timer at time now (whole seconds); report holds the values of a
    // report decoded since the last tick, or is null. Answers the tray state to show, if the
    // tray icon must be set.
    std::optional<int> Tick(int64_t now, int64_t lastStatusTime, const StatusValues* report);

    // The Reset buttons: Ethernet and DVB redraw the counter area at once, the uncorrectables
    // show with the next report.
    void ResetEthernet();
    void ResetDvb();
    void ResetUncorrectables(bool receiverTotal);
    // After a successful reboot: not responding until the receiver reports again, every counter 0.
    void Rebooted();
};
