#include "content/ProgramInfoRefresh.h"

#include <algorithm>
#include <vector>

#include "core/ReceiverDevice.h"

namespace {

// The receivers whose program information a page's refresh is asking for: another page's tick
// leaves them to it.
std::vector<const ReceiverDevice*>& ReceiversRefreshing()
{
    static std::vector<const ReceiverDevice*> refreshing;
    return refreshing;
}

}  // namespace

ProgramInfoRefresh::ProgramInfoRefresh(QObject* parent) : QObject(parent)
{
    timer_.setObjectName(QString::number(kTimerId));
    timer_.setInterval(kPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &ProgramInfoRefresh::OnTimer);
    connect(&work_, &ui::BesideWork::finished, this, &ProgramInfoRefresh::OnRefreshed);
}

ProgramInfoRefresh::~ProgramInfoRefresh()
{
    work_.Wait();
    if (refreshing_) std::erase(ReceiversRefreshing(), refreshing_);
}

void ProgramInfoRefresh::Start(ReceiverDevice* device, std::function<void()> redrawTree)
{
    device_ = device;
    redrawTree_ = std::move(redrawTree);
    timer_.start();
}

void ProgramInfoRefresh::OnTimer()
{
    if (held_ || !device_ || ui::BusyWith(device_) || work_.Running()) return;
    std::vector<const ReceiverDevice*>& refreshing = ReceiversRefreshing();
    if (std::find(refreshing.begin(), refreshing.end(), device_) != refreshing.end()) return;
    refreshing.push_back(device_);
    refreshing_ = device_;
    work_.Start([device = device_] { device->RefreshProgramInfo(); });
}

void ProgramInfoRefresh::OnRefreshed()
{
    std::erase(ReceiversRefreshing(), std::exchange(refreshing_, nullptr));
    if (const std::exception_ptr failure = work_.TakeFailure())
        qWarning("The program information refresh failed: %s", ui::FailureText(failure).c_str());
    if (redrawTree_) redrawTree_();
}
