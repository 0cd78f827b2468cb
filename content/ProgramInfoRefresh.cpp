#include "content/ProgramInfoRefresh.h"

#include "core/ReceiverDevice.h"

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
    if (held_) return;
    Hold busy(*this);  // a tick that comes while this one runs is skipped
    if (device_) device_->RefreshProgramInfo();
    if (redrawTree_) redrawTree_();
}
