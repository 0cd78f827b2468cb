#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace testsupport {

// How long the window's thread goes without turning its event loop: a 10 ms timer notes the
// longest time between two of its ticks (or from the start to the first, and from the last to the
// stop) while the meter runs. A window whose loop turns repaints within that time.
class StallMeter : public QObject {
public:
    StallMeter();
    void Start();
    void Stop();
    std::chrono::milliseconds Longest() const { return std::chrono::milliseconds(longest_); }
    std::chrono::milliseconds Measured() const { return std::chrono::milliseconds(measured_); }

private:
    void Tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 measured_ = 0;
};

}  // namespace testsupport
