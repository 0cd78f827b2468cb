/*
 * Measures event loop stalls as gaps between timer ticks: ticks at 10, 20 and 95 ms give a longest
 * gap of 75.
 */
#include "tests/support/ui/StallMeter.h"

#include <algorithm>

namespace testsupport {

StallMeter::StallMeter()
{
    timer_.setInterval(10);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &StallMeter::Tick);
}

void StallMeter::Start()
{
    longest_ = 0;
    last_ = 0;
    clock_.start();
    timer_.start();
}

void StallMeter::Tick()
{
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
}

void StallMeter::Stop()
{
    // This last tick counts a stall that lasts until the stop.
    Tick();
    measured_ = clock_.elapsed();
    timer_.stop();
}

}  // namespace testsupport
