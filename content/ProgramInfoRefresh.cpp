#include "content/ProgramInfoRefresh.h"

#include "core/ReceiverDevice.h"
#include "platform/ui/Busy.h"

ProgramInfoRefresh::ProgramInfoRefresh(QObject* parent) : QObject(parent)
{
    timer_.setObjectName(QString::number(kTimerId));
    timer_.setInterval(kPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &ProgramInfoRefresh::OnTimer);
}

void ProgramInfoRefresh::Start(ReceiverDevice* device, std::function<void()> redrawTree)
{
    device_ = device;
    redrawTree_ = std::move(redrawTree);
    timer_.start();
}

void ProgramInfoRefresh::OnTimer()
{
    if (held_ || ui::BusyWith(device_)) return;
    Hold busy(*this);  // a tick that comes while this one runs is skipped
    if (device_) ui::RunBeside(device_, [device = device_] { device->RefreshProgramInfo(); });
    if (redrawTree_) redrawTree_();
}
