#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/ui/Busy.h"

class ReceiverDevice;

// The program-information refresh of the content pages: while a page is active, every 5000 ms
// the receiver is asked to refresh its program information, then the page redraws its program
// tree. The refresh runs on a thread of its own while the operator works on; its exchanges are
// background work (ReceiverDevice::BackgroundExchanges), which gives way to every exchange the
// operator starts and to the close of the receiver's sockets. A page starts it when it becomes
// active and stops it when it stops being active. A tick is skipped while the page holds it (a
// message box or a refresh of the page is running), while another exchange with the receiver runs
// beside the event loop, and while a refresh of the same receiver is under way (also one stopped
// that has not yet ended).
//
// Stopping the refresh (its page no longer active) and releasing it (its page, its sheet) never
// wait for a refresh under way: that one sends nothing more (no further try, no other program
// row), ends on its own after the wait under way, and its result is dropped. It uses nothing but
// the receiver, and the receiver is kept for it: whoever ends the receiver hands it to Release,
// which deletes it once no refresh uses it.
class ProgramInfoRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimerId = 1;
    static constexpr int kPeriodMs = 5000;

    explicit ProgramInfoRefresh(QObject* parent = nullptr);
    // A refresh under way sends nothing more and ends without this object; its end is not reported.
    ~ProgramInfoRefresh() override;

    void Start(ReceiverDevice* device, std::function<void()> redrawTree);
    // The ticks stopped; a refresh under way sends nothing more and its end is not reported.
    void Stop();
    bool Running() const { return timer_.isActive(); }
    int Period() const { return timer_.interval(); }
    // Whether a refresh started by a tick of this object since its last Stop is under way (until its
    // end is reported). One stopped may still be ending: RefreshingReceiver tells.
    bool Refreshing() const { return refreshing_; }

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

    // The end of a receiver that a refresh may still use: deleted now when none does, else by the
    // last refresh of it when that ends. Its sockets are to be closed first, so that a refresh under
    // way gives way and every later exchange fails at once.
    static void Release(std::unique_ptr<ReceiverDevice> receiver);
    // Whether a refresh of the receiver is under way.
    static bool RefreshingReceiver(const ReceiverDevice* receiver);
    // Waits until every refresh has ended and the receivers released meanwhile are deleted: the end
    // of the program, after its windows (the receivers' sockets closed, so this takes no time).
    static void WaitForAll();

public slots:
    // One tick: starts the refresh (its result is not examined); the redraw follows its end.
    void OnTimer();

private slots:
    // The end of the refresh this object started, called by its thread (queued).
    void OnRefreshEnded();

private:
    struct Link;

    // Lets the refresh under way go: it sends nothing more, and its end is reported to no one.
    void LetGo();

    QTimer timer_;
    ReceiverDevice* device_ = nullptr;
    std::function<void()> redrawTree_;
    std::shared_ptr<Link> link_;  // to the thread of the refresh under way
    bool refreshing_ = false;
    int held_ = 0;
};
