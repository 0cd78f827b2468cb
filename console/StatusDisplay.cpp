/*
 * Turns a receiver's current parameters into the texts, lights and counters of a status display.
 * ReadStatusValues copies them under the device's lock, and the rest works on that copy alone.
 * LiveStatus::Tick feeds each report to the counters first and then to ComposeStatusView, which
 * prints the updated counts, and returns a tray state when the icon has to change. The view is
 * passed in and handed back, so whatever a report doesn't set carries over from before.
 */
#include "console/StatusDisplay.h"

#include <algorithm>

#include "console/ConsoleIconIds.h"
#include "core/ReceiverDevice.h"
#include "core/TextFormat.h"

namespace {

// Every id the display reads.
constexpr int kDisplayIds[] = {
    SIGNAL_STRENGTH_AS_PERCENTAGE, SIGNAL_STRENGTH_AS_DBM, SIGNAL_LOCK, DATA_LOCK, CAM_STATUS, LNB_POWER, LNB_FAULT,
    DVB_SIGNAL_TYPE, LDPC_BER, BCH_BER, TARGET_MODCOD, MODCOD, VITERBI_RATE, PER, VBER, UNCORRECTABLES,
    TOTAL_UNCORRECTABLE_TS_PACKETS, CARRIER_TO_NOISE, CARRIER_FREQUENCY, LBAND_FREQUENCY, LOCKED_SYMBOL_RATE,
    SYMBOL_RATE, SPECTRAL_INVERSION_FLAG, ETHERNET_TRANSMIT, TOTAL_ETHERNET_PACKETS_OUT, ETHERNET_RECEIVE,
    TOTAL_ETHERNET_PACKETS_IN, ETHERNET_RECEIVE_ERROR, TOTAL_ETHERNET_RECEIVE_ERRORS, ETHERNET_PACKET_DROPPED,
    DVB_ACCEPTED, TOTAL_DVB_PACKETS_ACCEPTED, TOTAL_MPE_PACKETS, DVB_SCRAMBLED, DVB_CLEAR, DATA_SYNC_LOSS};
// The ids shown by the display name of their number.
constexpr int kNamedIds[] = {MODCOD, TARGET_MODCOD, VITERBI_RATE, SPECTRAL_INVERSION_FLAG};

// Value() returns a reference, so an absent id needs an object that outlives the call.
const ParamValue kNoValue;

// A report's count of packets since the previous one. The receivers count them in 16 bits.
uint16_t ReportCount(const ParamValue& value) { return static_cast<uint16_t>(value.AsShort()); }

}  // namespace

StatusValues& StatusValues::Set(int id, const std::string& text, const std::string& name)
{
    Entry& entry = entries_[id];
    entry.value.Set(text);
    entry.name = name;
    return *this;
}

StatusValues& StatusValues::Support(int id)
{
    // Marks an id the model has but gives no valid value for: Has() is then true while Value()
    // stays invalid. A value set earlier is dropped.
    entries_[id] = Entry{};
    return *this;
}

bool StatusValues::Has(int id) const { return entries_.count(id) != 0; }

const ParamValue& StatusValues::Value(int id) const
{
    auto it = entries_.find(id);
    return it == entries_.end() ? kNoValue : it->second.value;
}

std::string StatusValues::Text(int id) const
{
    const ParamValue& value = Value(id);
    return value.IsValid() ? value.Text() : std::string();
}

std::string StatusValues::Name(int id) const
{
    auto it = entries_.find(id);
    return it == entries_.end() ? std::string() : it->second.name;
}

StatusValues ReadStatusValues(ReceiverDevice& device)
{
    StatusValues values;
    // Held over the whole loop, since GetParam hands out pointers into the device; the texts are
    // copied before the lock goes.
    auto lock = device.LockValues();
    for (int id : kDisplayIds) {
        if (!device.HasParam(id)) continue;
        const ParamValue* value = device.GetParam(id, false);
        // Keeping the id without a value lets the view tell a row to show empty from a row the
        // model doesn't have, which is skipped above.
        if (!value || !value->IsValid()) {
            values.Support(id);
            continue;
        }
        std::string name;
        if (std::find(std::begin(kNamedIds), std::end(kNamedIds), id) != std::end(kNamedIds))
            name = device.FormatParamValue(id, value->AsShort());
        values.Set(id, value->Text(), name);
    }
    return values;
}

// ReportCount's cast to 16 unsigned bits matters here: a count that reads as -25536 is added as
// 40000 instead of lowering the sum.
void PacketCount::Add(const ParamValue& value) { count += ReportCount(value); }

void PacketCount::Take(const ParamValue& value)
{
    count = value.AsUInt64();
    // A total below the baseline means the receiver's count no longer continues the one that was
    // reset. With a baseline of 500 and a new total of 20, the baseline drops to 0 and all 20
    // count, where a subtraction would go below zero.
    if (count < baseline) baseline = 0;
}

void StatusCounters::Update(const StatusValues& report)
{
    struct Rule {
        PacketCount& counter;
        int add;   // 0: none
        int take;  // 0: none
    };
    const Rule rules[] = {
        {ethernetSent, ETHERNET_TRANSMIT, TOTAL_ETHERNET_PACKETS_OUT},
        {ethernetReceived, ETHERNET_RECEIVE, TOTAL_ETHERNET_PACKETS_IN},
        {ethernetErrors, ETHERNET_RECEIVE_ERROR, TOTAL_ETHERNET_RECEIVE_ERRORS},
        {dvbAccepted, DVB_ACCEPTED, TOTAL_DVB_PACKETS_ACCEPTED},
        {mpePackets, 0, TOTAL_MPE_PACKETS},
    };
    const auto apply = [&](const Rule& rule) {
        // Adding comes before taking, so a valid total replaces the running sum: a count of 100
        // with 5 new packets becomes 105, then 200 if the receiver reports a total of 200.
        if (rule.add && report.Has(rule.add)) rule.counter.Add(report.Value(rule.add));
        // A total the model declares but its report never gives (the K500V's packets out) leaves
        // the sum of the report counts standing.
        if (rule.take && report.Value(rule.take).IsValid()) rule.counter.Take(report.Value(rule.take));
    };
    for (const Rule& rule : rules) apply(rule);
    // Uncorrectables move only under signal lock; what a report without lock says about them is
    // ignored.
    if (report.Flag(SIGNAL_LOCK)) apply({uncorrectables, UNCORRECTABLES, TOTAL_UNCORRECTABLE_TS_PACKETS});

    // These four have no total to take, so they are plain sums of the report counts and need no
    // baseline.
    ethernetDropped += ReportCount(report.Value(ETHERNET_PACKET_DROPPED));
    dvbScrambled += ReportCount(report.Value(DVB_SCRAMBLED));
    dvbClear += ReportCount(report.Value(DVB_CLEAR));
    dvbBadSync += ReportCount(report.Value(DATA_SYNC_LOSS));
}

void StatusCounters::ResetEthernet()
{
    // The baseline moves instead of the count, because the next total from the receiver would undo
    // a cleared count. After a reset at 900, a total of 930 leaves 30 to show.
    for (PacketCount* counter : {&ethernetSent, &ethernetReceived, &ethernetErrors}) counter->baseline = counter->count;
    ethernetDropped = 0;
}

void StatusCounters::ResetDvb()
{
    for (PacketCount* counter : {&dvbAccepted, &mpePackets}) counter->baseline = counter->count;
    dvbScrambled = dvbClear = dvbBadSync = 0;
}

void StatusCounters::ResetUncorrectables(bool receiverTotal)
{
    // This has to match how ComposeStatusView prints the number: a receiver total is shown
    // relative to the baseline, while a sum of report counts is shown as it is, so moving its
    // baseline would change nothing on screen.
    if (receiverTotal)
        uncorrectables.baseline = uncorrectables.count;
    else
        uncorrectables.count = 0;
}

void ComposeCounterArea(const StatusValues* report, const StatusCounters& counters, StatusView& view)
{
    view.ethernetSent = std::to_string(counters.ethernetSent.SinceReset());
    view.ethernetReceived = std::to_string(counters.ethernetReceived.SinceReset());
    view.ethernetErrors = std::to_string(counters.ethernetErrors.SinceReset());
    view.ethernetDropped = std::to_string(counters.ethernetDropped);
    view.dvbAccepted = std::to_string(counters.dvbAccepted.SinceReset());
    view.mpePackets = std::to_string(counters.mpePackets.SinceReset());
    view.dvbScrambled = std::to_string(counters.dvbScrambled);
    view.dvbClear = std::to_string(counters.dvbClear);
    view.dvbBadSync = std::to_string(counters.dvbBadSync);
    // Without a report only the numbers are refreshed, and the rows stay shown or hidden as they
    // were.
    if (!report) return;
    view.ethernetDroppedRow = report->Has(ETHERNET_PACKET_DROPPED);
    view.mpeRow = report->Has(TOTAL_MPE_PACKETS);
    view.dvbScrambledRow = report->Has(DVB_SCRAMBLED);
    view.dvbClearRow = report->Has(DVB_CLEAR);
    view.dvbBadSyncRow = report->Has(DATA_SYNC_LOSS);
}

StatusView ComposeStatusView(const StatusValues& r, const StatusCounters& counters, StatusView view)
{
    const bool locked = r.Flag(SIGNAL_LOCK);

    // Signal strength; a receiver that has both shows dBm.
    if (r.Has(SIGNAL_STRENGTH_AS_PERCENTAGE)) {
        float percent = r.Value(SIGNAL_STRENGTH_AS_PERCENTAGE).AsFloat();
        // Tested before the clamp below, which would hide the excess: 120 sets the strip, fills
        // the bar to 100 and reads as 100 %.
        view.overflowStrip = percent > 100;
        percent = std::min(percent, 100.0f);
        view.bar = std::max(0, static_cast<int>(percent));
        view.signalText = FormatText("%2.0f %%", static_cast<double>(percent));
    }
    if (r.Has(SIGNAL_STRENGTH_AS_DBM)) {
        const float dbm = r.Value(SIGNAL_STRENGTH_AS_DBM).AsFloat();
        // Undoes what the percentage branch may have set when the receiver has both values.
        view.overflowStrip = false;
        // Maps -70 to -15 dBm, a span of 55, onto 0 to 100: -48 gives 22 * 100 / 55 = 40. Levels
        // outside the span are pinned to the ends.
        view.bar = dbm <= -70 ? 0 : dbm > -15 ? 100 : static_cast<int>((dbm + 70) * 100 / 55);
        // The receivers report -100 and 100 for levels outside what they measure.
        if (dbm > -100 && dbm < 100)
            view.signalText = FormatText("%2.0f dBm", static_cast<double>(dbm));
        else if (!locked)
            view.signalText = "???";
        else
            view.signalText = dbm <= -100 ? "<-70 dBm" : ">-15 dBm";
    }

    view.signal = locked ? Light::Green : Light::Red;
    view.data = r.Flag(DATA_LOCK) ? Light::Green : Light::Red;
    if (!r.Has(CAM_STATUS)) {
        view.caModule = Light::Grey;
    } else {
        // A state other than 0, 1, 3 and 7 keeps the light of the view passed in, for example grey
        // after NotRespondingView.
        switch (r.Value(CAM_STATUS).AsShort()) {
            case 0: view.caModule = Light::Red; break;
            case 1:
            case 3: view.caModule = Light::Yellow; break;
            case 7: view.caModule = Light::Green; break;
            default: break;  // a state the light does not show
        }
    }
    // Power is tested first, so a fault flagged while the LNB is unpowered still shows grey.
    view.lnb = !r.Flag(LNB_POWER) ? Light::Grey : r.Flag(LNB_FAULT) ? Light::Red : Light::Green;

    const bool dvbs2 = r.Flag(DVB_SIGNAL_TYPE);
    if (dvbs2) {
        view.signalGroup = "DVBS2 Signal Parameters";
        view.codingLabel = "MODCOD";
        view.errorRateLabel = r.Has(LDPC_BER) ? "LDPC BER" : "PER";
        view.bchRow = r.Has(BCH_BER);
        // A target of 0 shows the current MODCOD with the CCM prefix, and another target shows its
        // own name. A model without the parameter shows the plain MODCOD.
        if (!r.Has(TARGET_MODCOD))
            view.coding = r.Name(MODCOD);
        else if (r.Value(TARGET_MODCOD).AsShort() == 0)
            view.coding = "CCM-" + r.Name(MODCOD);
        else
            view.coding = r.Name(TARGET_MODCOD);
    } else {
        view.signalGroup = "DVBS Signal Parameters";
        view.codingLabel = "Coding Rate";
        view.errorRateLabel = "Viterbi BER";
        view.coding = r.Name(VITERBI_RATE);
        view.bchRow = false;
    }

    if (locked) {
        if (!dvbs2) {
            view.errorRate = r.Text(VBER);
        } else if (r.Has(PER)) {
            view.errorRate = r.Text(PER);
        } else if (r.Has(LDPC_BER)) {
            view.errorRate = r.Text(LDPC_BER);
            if (r.Has(BCH_BER)) view.bchBer = r.Text(BCH_BER);
        }
        if (r.Has(UNCORRECTABLES))
            view.uncorrectables = std::to_string(static_cast<uint32_t>(counters.uncorrectables.count));
        // Runs after the test for UNCORRECTABLES so that a receiver with both ids ends up showing
        // its total since the reset.
        if (r.Has(TOTAL_UNCORRECTABLE_TS_PACKETS))
            view.uncorrectables = std::to_string(counters.uncorrectables.SinceReset());
        if (r.Has(CARRIER_TO_NOISE)) {
            const float ratio = r.Value(CARRIER_TO_NOISE).AsFloat();
            view.carrierToNoise = ratio >= 100  ? " > 20dB"
                                  : ratio < -3 ? " < -3dB"
                                               : FormatText("%.1f dB", static_cast<double>(ratio));
        }
        if (r.Has(CARRIER_FREQUENCY)) {
            view.frequencyLabel = "Carrier Freq.";
            view.frequency = r.Text(CARRIER_FREQUENCY);
        } else {
            view.frequencyLabel = "        LBand";
            view.frequency = r.Text(LBAND_FREQUENCY) + " MHz";
        }
        // The choice goes by whether the model has the locked rate, not by whether it is valid
        // now. Dividing by 1000 turns 27500 into 27.500.
        const float symbolRate =
            r.Value(r.Has(LOCKED_SYMBOL_RATE) ? LOCKED_SYMBOL_RATE : SYMBOL_RATE).AsFloat() / 1000.0f;
        view.symbolRate = FormatText("%5.3f", static_cast<double>(symbolRate));
        view.spectrum = r.Name(SPECTRAL_INVERSION_FLAG);
    } else {
        // The view still holds the texts of the last locked report, so they must be emptied here
        // or they would look current. The coding goes too, although it was set just above.
        view.errorRate.clear();
        view.bchBer.clear();
        view.uncorrectables.clear();
        view.carrierToNoise.clear();
        view.frequency.clear();
        view.symbolRate.clear();
        view.spectrum.clear();
        view.coding.clear();
    }

    ComposeCounterArea(&r, counters, view);
    return view;
}

StatusView NotRespondingView(StatusView view)
{
    // The packet counts, labels and row choices are left alone, so they stay readable while the
    // receiver is silent. The status light is Tick's to set.
    view.signal = view.data = view.caModule = view.lnb = Light::Grey;
    view.bar = 0;
    view.signalText = "???";
    view.overflowStrip = false;
    for (std::string* text : {&view.coding, &view.errorRate, &view.bchBer, &view.uncorrectables, &view.carrierToNoise,
                              &view.frequency, &view.symbolRate})
        text->clear();
    return view;
}

std::optional<int> LiveStatus::Tick(int64_t now, int64_t lastStatusTime, const StatusValues* report)
{
    newStatusThisTick = report != nullptr;
    const bool silent = now - lastStatusTime > kSilentSecondsAllowed;
    // A report wins over silence, however old lastStatusTime is. With neither, the view stays as
    // it is until the allowed time has passed.
    if (report) {
        receiverResponding = true;
        view.status = Light::Green;
        // Must come before ComposeStatusView, which would otherwise print the counts of the
        // previous report.
        counters.Update(*report);
        // Kept for the resets, which recompose the counter area between reports.
        lastReport = *report;
        view = ComposeStatusView(*report, counters, view);
    } else if (silent) {
        receiverResponding = false;
        view.status = Light::Red;
        view = NotRespondingView(view);
    }

    std::optional<int> shown;
    // Forgets the shown state at regular intervals, so that the comparisons below see a difference
    // and the icon is sent again even if the lock hasn't changed. Without a report or silence the
    // refresh stays pending for a later tick.
    if (timerTicks % kTrayRefreshTicks == 1) trayState = kTrayRefresh;
    if (report) {
        const bool signal = report->Flag(SIGNAL_LOCK);
        const bool data = report->Flag(DATA_LOCK);
        // A state is returned only when it differs from the current one; an empty result means the
        // icon stays. Data lock without signal lock matches no branch and changes nothing.
        if (trayState != kTrayNoLock && !signal && !data)
            shown = trayState = kTrayNoLock;
        else if (trayState != kTraySignalLock && signal && !data)
            shown = trayState = kTraySignalLock;
        else if (trayState != kTrayDataLock && signal && data)
            shown = trayState = kTrayDataLock;
    } else if (silent && trayState != kTrayNone) {
        // Back to the state before the first report, so that the next report shows its lock
        // state at once.
        shown = trayState = kTrayNone;
    }
    ++timerTicks;
    return shown;
}

int TrayIconFor(int state)
{
    switch (state) {
        case kTrayNoLock: return icons::TrayNoLock;
        case kTraySignalLock: return icons::TraySignalLock;
        case kTrayDataLock: return icons::TrayDataLock;
        // Also covers kTrayNone, which Tick returns when the receiver has gone silent.
        default: return icons::TrayNotResponding;
    }
}

void LiveStatus::ResetEthernet()
{
    counters.ResetEthernet();
    // Recomposed at once so that the zeros appear without waiting for a report. Before the first
    // report the null pointer leaves the row choices untouched.
    ComposeCounterArea(lastReport ? &*lastReport : nullptr, counters, view);
}

void LiveStatus::ResetDvb()
{
    counters.ResetDvb();
    ComposeCounterArea(lastReport ? &*lastReport : nullptr, counters, view);
}

// Unlike the other two resets this doesn't recompose: the uncorrectables text is written by
// ComposeStatusView, so the new number appears with the next locked report.
void LiveStatus::ResetUncorrectables(bool receiverTotal) { counters.ResetUncorrectables(receiverTotal); }

void LiveStatus::Rebooted()
{
    // Stays false until Tick gets the next report. The last report is kept, so the same rows
    // remain shown with cleared counts.
    receiverResponding = false;
    counters.Clear();  // covers the Ethernet, DVB and uncorrectables resets
    ComposeCounterArea(lastReport ? &*lastReport : nullptr, counters, view);
}
