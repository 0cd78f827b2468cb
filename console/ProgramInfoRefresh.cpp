/*
 * While started, refreshes the receiver's program info on a timer and then calls the redraw
 * callback, so the tree is drawn after the refresh call; a null device or empty callback is
 * skipped.
 */
#include "console/ProgramInfoRefresh.h"

#include "core/ReceiverDevice.h"

ProgramInfoRefresh::ProgramInfoRefresh(QObject* parent) : QObject(parent), timers_(this)
{
    timers_.SetHandler([this](int) { OnTimer(); });
}

void ProgramInfoRefresh::Start(ReceiverDevice* device, std::function<void()> redrawTree)
{
    device_ = device;
    redrawTree_ = std::move(redrawTree);
    timers_.Start(kTimerId, kPeriodMs);
}

void ProgramInfoRefresh::Stop() { timers_.Stop(kTimerId); }

void ProgramInfoRefresh::OnTimer()
{
    if (device_) device_->RefreshProgramInfo();
    if (redrawTree_) redrawTree_();
}
