/*
 * Keeps one QTimer per id, created by the first Start and reused by later ones; Stop halts it but
 * leaves it in the map. The handler is looked up at each tick, so SetHandler also reaches running
 * timers.
 */
#include "platform/ui/Timers.h"

#include <QTimer>

namespace ui {

void TimerSet::Start(int id, int periodMs)
{
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] {
            if (handler_) handler_(id);
        });
    }
    timer->start(periodMs);
}

void TimerSet::Stop(int id)
{
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}

bool TimerSet::IsRunning(int id) const
{
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

int TimerSet::Period(int id) const { return IsRunning(id) ? timers_.at(id)->interval() : -1; }

}  // namespace ui
