#pragma once

#include <QObject>
#include <functional>
#include <map>

class QTimer;

namespace ui {

// Window timers by id: Start (again) sets a period, each tick calls the handler with the id.
class TimerSet : public QObject {
    Q_OBJECT
public:
    explicit TimerSet(QObject* parent = nullptr) : QObject(parent) {}
    void SetHandler(std::function<void(int)> handler) { handler_ = std::move(handler); }
    void Start(int id, int periodMs);
    void Stop(int id);
    bool IsRunning(int id) const;
    int Period(int id) const;  // -1 when the timer does not run

private:
    std::map<int, QTimer*> timers_;
    std::function<void(int)> handler_;
};

}  // namespace ui
