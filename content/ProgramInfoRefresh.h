#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "platform/ui/Busy.h"

class ReceiverDevice;

// The program-information refresh of the content pages: while a page is active, every 5000 ms
// the receiver is asked to refresh its program information, then the page redraws its program
// tree. The refresh runs beside the event loop while the operator works on: its exchanges take
// turns with any the operator starts, one at a time on the receiver's sockets. A page starts it
// when it becomes active and stops it when it stops being active. A tick is skipped while the
// page holds it (a message box or a refresh of the page is running), while another exchange with
// the receiver runs beside the event loop, and while a refresh of the same receiver is under way.
class ProgramInfoRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimerId = 1;
    static constexpr int kPeriodMs = 5000;

    explicit ProgramInfoRefresh(QObject* parent = nullptr);
    // Waits for a refresh under way.
    ~ProgramInfoRefresh() override;

    void Start(ReceiverDevice* device, std::function<void()> redrawTree);
    void Stop() { timer_.stop(); }
    bool Running() const { return timer_.isActive(); }
    int Period() const { return timer_.interval(); }
    // Whether a refresh started by a tick is under way.
    bool Refreshing() const { return work_.Running(); }

    // Holds the ticks off for its lifetime.
    class Hold {
    public:
        explicit Hold(ProgramInfoRefresh& refresh) : refresh_(refresh) { ++refresh_.held_; }
        ~Hold() { --refresh_.held_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ProgramInfoRefresh& refresh_;
    };

public slots:
    // One tick: starts the refresh (its result is not examined); the redraw follows its end.
    void OnTimer();

private:
    void OnRefreshed();

    QTimer timer_;
    ui::BesideWork work_;
    ReceiverDevice* device_ = nullptr;
    ReceiverDevice* refreshing_ = nullptr;  // the receiver of the refresh under way
    std::function<void()> redrawTree_;
    int held_ = 0;
};
