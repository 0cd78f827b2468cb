// The main window's live status: the status timer's tick and the status area's controls.
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

#include "console/ConsoleIcons.h"
#include "console/LumaqMgmtDlg.h"
#include "core/ReceiverDevice.h"

namespace {

int LightBitmap(Light light)
{
    switch (light) {
        case Light::Red: return icons::RedLight;
        case Light::Yellow: return icons::YellowLight;
        case Light::Green: return icons::GreenLight;
        case Light::Grey: break;
    }
    return icons::GreyLight;
}

}  // namespace

void CLumaqMgmtDlg::OnStatusTick()
{
    // While an exchange with the receiver runs the tick is skipped: the next one shows the report.
    if (ui::BusyWith(selectedDevice.get())) return;
    const int64_t now = pollState.Now();  // the clock the poll thread stamps reports with
    // Taken and cleared in one step: a report decoded in between is kept for the next tick.
    const bool newStatus = pollState.newStatus.exchange(false);
    std::optional<StatusValues> report;
    if (newStatus && selectedDevice) report = ReadStatusValues(*selectedDevice);
    const std::optional<int> trayState =
        status.Tick(now, pollState.lastStatusTime.load(), report ? &*report : nullptr);
    ShowStatus();
    if (trayState) UpdateTrayIcon(*trayState);
}

void CLumaqMgmtDlg::UpdateTrayIcon(int state)
{
    const int icon = TrayIconFor(state);
    if (trayIcon) trayIcon->Modify(icon, ConsoleIcon(icon));
}

void CLumaqMgmtDlg::ShowStatus()
{
    const StatusView& view = status.view;
    const StatusView* shown = shownView_ ? &*shownView_ : nullptr;
    const auto text = [shown, &view](QLabel* control, std::string StatusView::*field) {
        if (!shown || (*shown).*field != view.*field) control->setText(QString::fromStdString(view.*field));
    };
    const auto light = [shown, &view](QLabel* control, Light StatusView::*field) {
        if (!shown || (*shown).*field != view.*field) control->setPixmap(ConsoleBitmap(LightBitmap(view.*field)));
    };
    const auto row = [shown, &view](std::initializer_list<QWidget*> rowControls, bool StatusView::*field) {
        if (shown && (*shown).*field == view.*field) return;
        for (QWidget* control : rowControls) control->setVisible(view.*field);
    };

    light(controls_.status, &StatusView::status);
    light(controls_.signal, &StatusView::signal);
    light(controls_.data, &StatusView::data);
    light(controls_.caModule, &StatusView::caModule);
    light(controls_.lnb, &StatusView::lnb);
    if (!shown || shown->bar != view.bar) controls_.bar->setValue(view.bar);
    row({controls_.strip}, &StatusView::overflowStrip);
    text(controls_.signalText, &StatusView::signalText);
    if (!shown || shown->signalGroup != view.signalGroup)
        controls_.signalGroup->setTitle(QString::fromStdString(view.signalGroup));
    text(controls_.codingLabel, &StatusView::codingLabel);
    text(controls_.coding, &StatusView::coding);
    text(controls_.errorRateLabel, &StatusView::errorRateLabel);
    text(controls_.errorRate, &StatusView::errorRate);
    row({controls_.bchLabel, controls_.bchBer}, &StatusView::bchRow);
    text(controls_.bchBer, &StatusView::bchBer);
    text(controls_.uncorrectables, &StatusView::uncorrectables);
    text(controls_.carrierToNoise, &StatusView::carrierToNoise);
    text(controls_.frequencyLabel, &StatusView::frequencyLabel);
    text(controls_.frequency, &StatusView::frequency);
    text(controls_.symbolRate, &StatusView::symbolRate);
    text(controls_.spectrum, &StatusView::spectrum);

    text(controls_.ethernetSent, &StatusView::ethernetSent);
    text(controls_.ethernetReceived, &StatusView::ethernetReceived);
    text(controls_.ethernetErrors, &StatusView::ethernetErrors);
    text(controls_.ethernetDropped, &StatusView::ethernetDropped);
    row({controls_.ethernetDroppedLabel, controls_.ethernetDropped}, &StatusView::ethernetDroppedRow);
    text(controls_.dvbAccepted, &StatusView::dvbAccepted);
    text(controls_.dvbBadSync, &StatusView::dvbBadSync);
    row({controls_.dvbBadSyncLabel, controls_.dvbBadSync}, &StatusView::dvbBadSyncRow);
    text(controls_.dvbClear, &StatusView::dvbClear);
    row({controls_.dvbClearLabel, controls_.dvbClear}, &StatusView::dvbClearRow);
    text(controls_.dvbScrambled, &StatusView::dvbScrambled);
    row({controls_.dvbScrambledLabel, controls_.dvbScrambled}, &StatusView::dvbScrambledRow);
    text(controls_.mpePackets, &StatusView::mpePackets);
    row({controls_.mpePacketsLabel, controls_.mpePackets}, &StatusView::mpeRow);
    shownView_ = view;
}
