#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class ReceiverDevice;

// The program-information refresh of the content pages: while a page is active, every 5000 ms
// the receiver is asked to refresh its program information, then the page redraws its program
// tree. A page starts it when it becomes active and stops it when it stops being active. A tick
// that comes while the page holds it (a message box or a refresh of the page is running), or
// while another exchange with the receiver runs, is skipped.
class ProgramInfoRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimerId = 1;
    static constexpr int kPeriodMs = 5000;

    explicit ProgramInfoRefresh(QObject* parent = nullptr);

    void Start(ReceiverDevice* device, std::function<void()> redrawTree);
    void Stop() { timer_.stop(); }
    bool Running() const { return timer_.isActive(); }
    int Period() const { return timer_.interval(); }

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
    // One tick: the refresh (its result is not examined), then the redraw.
    void OnTimer();

private:
    QTimer timer_;
    ReceiverDevice* device_ = nullptr;
    std::function<void()> redrawTree_;
    int held_ = 0;
};
