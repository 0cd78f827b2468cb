#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class ReceiverDevice;

// The program-information refresh of the content pages: while a page is active, every 5000 ms
// the receiver is asked to refresh its program information, then the page redraws its program
// tree. A page starts it when it becomes active and stops it when it stops being active.
class ProgramInfoRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 5000;

    explicit ProgramInfoRefresh(QObject* parent = nullptr);

    void Start(ReceiverDevice* device, std::function<void()> redrawTree);
    void Stop() { timer_.stop(); }
    bool Running() const { return timer_.isActive(); }
    int Period() const { return timer_.interval(); }

public slots:
    // One tick: the refresh (its result is not examined), then the redraw.
    void OnTimer();

private:
    QTimer timer_;
    ReceiverDevice* device_ = nullptr;
    std::function<void()> redrawTree_;
};
