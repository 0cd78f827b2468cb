// Work run beside the event loop (ui::RunBeside): the caller gets the work's answer as from a
// blocking call, while the windows keep painting, the program takes no input and a close request
// waits for the end of the work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/ui/Busy.h"
#include "tests/support/ui/UiScripts.h"

namespace {

using namespace std::chrono_literals;
using testsupport::WaitFor;

// A window with a button, an edit field and a surface that counts its paint events.
class Window : public QDialog {
public:
    Window()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Press"), this);
        edit = new QLineEdit(this);
        surface = new Surface(this);
        layout->addWidget(button);
        layout->addWidget(edit);
        layout->addWidget(surface);
        connect(button, &QPushButton::clicked, this, [this] { ++presses; });
        show();
    }

    class Surface : public QWidget {
    public:
        using QWidget::QWidget;
        int paints = 0;
        QSize sizeHint() const override { return {100, 40}; }

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };

    QPushButton* button;
    QLineEdit* edit;
    Surface* surface;
    int presses = 0;
};

// Work that lasts until released (at most 5 s).
struct Gate {
    std::atomic<bool> open{false};
    void Wait() const
    {
        for (int i = 0; i < 500 && !open; ++i) std::this_thread::sleep_for(10ms);
    }
};

TEST(RunBeside, AnswersTheWorkOnceAsABlockingCallWould)
{
    const int subject = 0;
    std::atomic<int> runs{0};
    std::thread::id worker;
    EXPECT_EQ(ui::RunBeside(&subject,
                            [&] {
                                ++runs;
                                worker = std::this_thread::get_id();
                                return std::string("answer");
                            }),
              "answer");
    EXPECT_EQ(runs, 1);
    EXPECT_NE(worker, std::this_thread::get_id()) << "the work ran on the window's thread";

    int sideEffect = 0;
    ui::RunBeside(&subject, [&sideEffect] { sideEffect = 7; });
    EXPECT_EQ(sideEffect, 7);

    // A failure of the work reaches the caller, and nothing stays busy after it.
    EXPECT_THROW(ui::RunBeside(&subject, []() -> int { throw std::runtime_error("lost"); }), std::runtime_error);
    EXPECT_FALSE(ui::Busy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(RunBeside, WindowsPaintAndRefuseInputWhileTheWorkRuns)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int subject = 0;
    const int other = 0;
    Gate gate;
    struct Seen {
        bool waitCursor = false;
        bool busyWithSubject = false;
        bool busyWithOther = true;
        int paintsBefore = 0;
        int paintsAfter = 0;
        int ticks = 0;
    } seen;

    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&seen] { ++seen.ticks; });
    ticker.start(10);
    QTimer::singleShot(20, &window, [&] {
        seen.waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        seen.busyWithSubject = ui::BusyWith(&subject);
        seen.busyWithOther = ui::BusyWith(&other);
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTest::keyClicks(window.edit, QStringLiteral("typed"));
        QTest::keyClick(&window, Qt::Key_Escape);
        seen.paintsBefore = window.surface->paints;
        window.surface->update();
        QTimer::singleShot(100, &window, [&] {
            seen.paintsAfter = window.surface->paints;
            gate.open = true;
        });
    });
    ui::RunBeside(&subject, [&gate] { gate.Wait(); });
    ticker.stop();

    EXPECT_TRUE(seen.waitCursor);
    EXPECT_TRUE(seen.busyWithSubject);
    EXPECT_FALSE(seen.busyWithOther);
    EXPECT_GT(seen.paintsAfter, seen.paintsBefore) << "the window did not repaint";
    EXPECT_GE(seen.ticks, 5) << "the event loop stood still";
    EXPECT_EQ(window.presses, 0) << "a click got through";
    EXPECT_EQ(window.edit->text(), QString()) << "keys got through";
    EXPECT_TRUE(window.isVisible()) << "Escape got through";

    // Afterwards the window takes input again and the cursor is back.
    EXPECT_FALSE(ui::BusyWith(&subject));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.presses, 1);
}

TEST(RunBeside, CloseRequestWaitsForTheWorkAndForAMessageAfterIt)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int subject = 0;
    Gate gate;
    bool openAfterClose = false;
    QTimer::singleShot(20, &window, [&] {
        window.close();
        QTimer::singleShot(50, &window, [&] {
            openAfterClose = window.isVisible();
            gate.open = true;
        });
    });
    ui::RunBeside(&subject, [&gate] { gate.Wait(); });
    EXPECT_TRUE(openAfterClose) << "the window closed while the work ran";

    // The caller's answer to the work (a modal message) comes first; then the close is made.
    QDialog message(&window);
    message.setWindowModality(Qt::ApplicationModal);
    message.show();
    WaitFor([] { return false; }, 60);
    EXPECT_TRUE(window.isVisible()) << "closed under the message";
    message.hide();
    EXPECT_TRUE(WaitFor([&window] { return !window.isVisible(); }, 1000)) << "the held close was not made";
}

TEST(RunBeside, CallerMayTakeBackAHeldClose)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int subject = 0;
    EXPECT_FALSE(ui::TakeHeldClose(window));
    Gate gate;
    QTimer::singleShot(20, &window, [&] {
        window.close();
        gate.open = true;
    });
    ui::RunBeside(&subject, [&gate] { gate.Wait(); });
    EXPECT_TRUE(ui::TakeHeldClose(window));
    WaitFor([] { return false; }, 60);
    EXPECT_TRUE(window.isVisible()) << "a close taken back was made anyway";
}

}  // namespace
