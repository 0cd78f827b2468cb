// Work run beside the event loop (ui::RunBeside): the caller gets the work's answer as from a
// blocking call, while the windows keep painting; what the operator does meanwhile reaches the
// windows after the work, a repeat of the button that started it excepted, or is dropped by the
// result message that ends the command; a window that opens meanwhile takes input; edit reports
// and functions that wait for the end of the work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/Busy.h"
#include "tests/support/ui/OperatorInput.h"
#include "tests/support/ui/UiScripts.h"

namespace {

using namespace std::chrono_literals;
using testsupport::DeliverQueued;
using testsupport::QueueClick;
using testsupport::QueueClickAt;
using testsupport::QueueKey;
using testsupport::QueueKeys;
using testsupport::QueuePress;
using testsupport::QueueRelease;
using testsupport::WaitFor;

// Work that lasts until released (at most 5 s).
struct Gate {
    std::atomic<bool> open{false};
    void Wait() const
    {
        for (int i = 0; i < 500 && !open; ++i) std::this_thread::sleep_for(10ms);
    }
};

// A window with a command button, another button, an edit field and a surface that counts its
// paint events. The command runs its steps: work beside the event loop until the gate opens
// (whatever the test asks of the time of the work runs 20 ms into it), a question before or
// between its works, a result message at its end. The question and the message are real message
// boxes, answered by the operator's queued input once they show.
class Window : public QDialog {
public:
    Window()
    {
        auto* layout = new QVBoxLayout(this);
        command = new QPushButton(QStringLiteral("&Apply"), this);
        other = new QPushButton(QStringLiteral("&Other"), this);
        edit = new QLineEdit(this);
        surface = new Surface(this);
        layout->addWidget(command);
        layout->addWidget(other);
        layout->addWidget(edit);
        layout->addWidget(surface);
        connect(command, &QPushButton::clicked, this, [this] { RunCommand(); });
        connect(other, &QPushButton::clicked, this, [this] { ++otherPresses; });
        show();
        activateWindow();
    }

    class Surface : public QWidget {
    public:
        using QWidget::QWidget;
        int paints = 0;
        QSize sizeHint() const override { return {100, 40}; }

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };

    // The command's steps, in order: 'w' work, '?' a question that stops the command unless it is
    // answered Yes, '!' a result message.
    void RunCommand()
    {
        ++commandRuns;
        for (const char step : steps) {
            if (step == 'w') Work();
            if (step == '?' && Ask(QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                return;
            if (step == '!') Ask(QMessageBox::Information, QMessageBox::Ok);
        }
    }

    void Work()
    {
        ++works;
        gate.open = false;
        QTimer::singleShot(20, this, [this] {
            if (duringWork) duringWork();
            if (openGate) gate.open = true;
        });
        ui::RunBeside(this, [this] { gate.Wait(); });
    }

    int Ask(QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
    {
        ++boxes;
        QMessageBox box(icon, QStringLiteral("Apply"), QStringLiteral("Apply the settings?"), buttons, this);
        box.setDefaultButton(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
        QTimer::singleShot(0, &box, [this, &box] {
            if (QTest::qWaitForWindowActive(&box)) answer(box);
        });
        return box.exec();
    }

    QPushButton* command;
    QPushButton* other;
    QLineEdit* edit;
    Surface* surface;
    int commandRuns = 0;
    int works = 0;
    int boxes = 0;
    int otherPresses = 0;
    Gate gate;
    std::string steps = "w";
    std::function<void()> duringWork;
    bool openGate = true;  // the work ends once duringWork has run
    // How the operator answers a message box: a click on its default button (Yes, OK).
    std::function<void(QMessageBox&)> answer = [](QMessageBox& box) { QueueClick(box.defaultButton()); };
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

// While the work runs the windows paint and timers tick, and the operator's clicks and keys wait:
// they reach the windows after the work, in order, none of them lost.
TEST(RunBeside, InputMadeDuringTheWorkReachesTheWindowsAfterIt)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.edit->setFocus();
    const int other = 0;
    struct Seen {
        bool waitCursor = false;
        bool busyWithSubject = false;
        bool busyWithOther = true;
        int paintsBefore = 0;
        int paintsAfter = 0;
        int ticks = 0;
        int otherPresses = -1;
        QString text = QStringLiteral("not seen");
    } seen;

    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&seen] { ++seen.ticks; });
    ticker.start(10);
    window.openGate = false;
    window.duringWork = [&] {
        seen.waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        seen.busyWithSubject = ui::BusyWith(&window);
        seen.busyWithOther = ui::BusyWith(&other);
        QueueKeys(&window, "12");
        QueueClick(window.other);
        QueueKeys(&window, "34");
        seen.paintsBefore = window.surface->paints;
        window.surface->update();
        QTimer::singleShot(100, &window, [&] {
            seen.paintsAfter = window.surface->paints;
            seen.otherPresses = window.otherPresses;
            seen.text = window.edit->text();
            window.gate.open = true;
        });
    };
    window.RunCommand();
    ticker.stop();

    EXPECT_TRUE(seen.waitCursor);
    EXPECT_TRUE(seen.busyWithSubject);
    EXPECT_FALSE(seen.busyWithOther);
    EXPECT_GT(seen.paintsAfter, seen.paintsBefore) << "the window did not repaint";
    // A loop that stood still through the work would not tick at all; a loaded machine may hold it a
    // while.
    EXPECT_GE(seen.ticks, 1) << "the event loop stood still";
    EXPECT_EQ(seen.otherPresses, 0) << "a click got through during the work";
    EXPECT_EQ(seen.text, QString()) << "keys got through during the work";
    EXPECT_FALSE(ui::BusyWith(&window));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Afterwards everything arrives, in order: the click took the focus from the field.
    DeliverQueued();
    EXPECT_EQ(window.otherPresses, 1);
    EXPECT_EQ(window.edit->text(), QStringLiteral("12"));
    EXPECT_TRUE(window.other->hasFocus());
    EXPECT_EQ(window.commandRuns, 1);
}

// The command given again while its work runs, however it is given (its button clicked, Space or
// Enter on it, Enter on it as the default button, its mnemonic), does not run it again afterwards;
// the rest of the input does arrive, and the command takes a later stroke.
TEST(RunBeside, ACommandGivenTwiceRunsOnce)
{
    using Stroke = std::function<void(Window&)>;
    const Stroke click = [](Window& window) { QueueClick(window.command); };
    const Stroke space = [](Window& window) { QueueKey(&window, Qt::Key_Space); };
    const Stroke enter = [](Window& window) { QueueKey(&window, Qt::Key_Return); };
    const Stroke mnemonic = [](Window& window) { QueueKey(&window, Qt::Key_A, Qt::AltModifier); };
    const Stroke keypadEnter = [](Window& window) { QueueKey(&window, Qt::Key_Enter, Qt::KeypadModifier); };
    const Stroke enterInTheField = [](Window& window) {
        window.command->setDefault(true);
        window.edit->setFocus();
        QueueKey(&window, Qt::Key_Return);
    };
    const Stroke keypadEnterInTheField = [](Window& window) {
        window.command->setDefault(true);
        window.edit->setFocus();
        QueueKey(&window, Qt::Key_Enter, Qt::KeypadModifier);
    };
    struct Case {
        const char* name;
        Stroke first;   // the stroke that starts the command
        Stroke repeat;  // the same command given while it runs
    };
    const Case cases[] = {
        {"click, click", click, click},
        {"click, Space", click, space},
        {"click, Enter", click, enter},
        {"click, keypad Enter", click, keypadEnter},
        {"Enter on the default button twice", enterInTheField, enter},
        {"keypad Enter on the default button twice", keypadEnterInTheField, keypadEnter},
        {"Alt+A twice", mnemonic, mnemonic},
        {"Alt+A, click", mnemonic, click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        bool repeated = false;
        window.duringWork = [&] {
            if (std::exchange(repeated, true)) return;  // a run that the repeat started repeats nothing
            c.repeat(window);
            QueueClick(window.other);
        };
        c.first(window);
        DeliverQueued();
        ASSERT_TRUE(WaitFor([&] { return window.commandRuns > 0 && !ui::Busy(); }));
        DeliverQueued();
        QTest::qWait(200);  // a mnemonic clicks its button 100 ms after the key
        EXPECT_EQ(window.commandRuns, 1) << "the repeat ran the command again";
        EXPECT_EQ(window.otherPresses, 1) << "other input was lost";
        EXPECT_FALSE(window.command->isDown()) << "the button is left drawn pressed";

        window.duringWork = nullptr;
        window.command->setFocus();
        c.repeat(window);
        ASSERT_TRUE(WaitFor([&] { return window.commandRuns == 2 && !ui::Busy(); })) << "a later stroke was refused";
    }
}

// Enter given again in a field while the work of its window's default button runs is that button's
// repeat at the field: the field reports it neither by returnPressed nor by editingFinished, and
// the command runs once. So too in a window that moves on with Enter instead of pressing the
// default button (the content sheet in a page's field). The other keys reach the field, and a later
// Enter is the field's again.
TEST(RunBeside, EnterGivenAgainInAFieldDuringTheDefaultButtonsWorkIsNotTheFields)
{
    // A window whose Enter moves the focus on to Other.
    class MovingOn : public Window {
    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
                Window::keyPressEvent(event);
                return;
            }
            event->accept();
            other->setFocus();
        }
    };
    using Stroke = std::function<void(Window&)>;
    const auto enterInTheField = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](Window& window) { QueueKey(&window, key, modifiers); };
    };
    const Stroke click = [](Window& window) { QueueClick(window.command); };
    const Stroke clickIntoTheFieldAndEnter = [](Window& window) {
        QueueClick(window.edit);
        QueueKey(&window, Qt::Key_Return);
    };
    struct Case {
        const char* name;
        bool movesOn;
        Stroke first;   // gives the command
        Stroke repeat;  // during its work, before a key typed into the field
    };
    const Case cases[] = {
        {"Enter in the field twice", false, enterInTheField(Qt::Key_Return, Qt::NoModifier),
         enterInTheField(Qt::Key_Return, Qt::NoModifier)},
        {"keypad Enter in the field twice", false, enterInTheField(Qt::Key_Enter, Qt::KeypadModifier),
         enterInTheField(Qt::Key_Enter, Qt::KeypadModifier)},
        {"click on the default button, Enter in the field", false, click, clickIntoTheFieldAndEnter},
        {"click on the default button, Enter in the field of a window that moves on with Enter", true, click,
         clickIntoTheFieldAndEnter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Window> shown = c.movesOn ? std::make_unique<MovingOn>() : std::make_unique<Window>();
        Window& window = *shown;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.command->setDefault(true);
        window.edit->setFocus();
        int returns = 0;
        int finishes = 0;
        QObject::connect(window.edit, &QLineEdit::returnPressed, [&returns] { ++returns; });
        QObject::connect(window.edit, &QLineEdit::editingFinished, [&finishes] { ++finishes; });
        int returnsAtTheStart = -1;
        int finishesAtTheStart = -1;
        window.duringWork = [&] {
            if (window.commandRuns != 1) return;
            returnsAtTheStart = returns;
            finishesAtTheStart = finishes;
            c.repeat(window);
            QueueKeys(&window, "5");
        };
        c.first(window);
        ASSERT_TRUE(WaitFor([&] { return window.commandRuns > 0 && !ui::Busy(); }));
        DeliverQueued();
        EXPECT_EQ(returns, returnsAtTheStart) << "the field reported the repeat by returnPressed";
        EXPECT_EQ(finishes, finishesAtTheStart) << "the field reported the repeat by editingFinished";
        EXPECT_EQ(window.commandRuns, 1) << "the repeat ran the command again";
        EXPECT_EQ(window.edit->text(), QStringLiteral("5")) << "a key for the field was lost";
        EXPECT_TRUE(window.edit->hasFocus()) << "the repeat moved the focus on";

        window.duringWork = nullptr;
        QueueKey(&window, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return returns == returnsAtTheStart + 1 && !ui::Busy(); }))
            << "a later Enter did not reach the field";
        EXPECT_EQ(finishes, finishesAtTheStart + 1);
    }
}

// A command that asks a question before its work, or between two works, runs once when it is
// given again during the work, and asks once: the click or the Enter that answered the question
// did not start the work, the command's click did.
TEST(RunBeside, ACommandThatAsksFirstRunsOnceWhenGivenAgain)
{
    using Stroke = std::function<void(Window&)>;
    const Stroke click = [](Window& window) { QueueClick(window.command); };
    const Stroke space = [](Window& window) { QueueKey(&window, Qt::Key_Space); };
    using Answer = std::function<void(QMessageBox&)>;
    const Answer clickYes = [](QMessageBox& box) { QueueClick(box.defaultButton()); };
    const Answer enterOnYes = [](QMessageBox& box) { QueueKey(&box, Qt::Key_Return); };
    struct Case {
        const char* name;
        std::string steps;
        Answer answer;
        Stroke repeat;  // given during the command's last work
    };
    const Case cases[] = {
        {"question answered by a click, work; click again", "?w", clickYes, click},
        {"question answered by Enter, work; Space again", "?w", enterOnYes, space},
        {"work, question, work; click again during the second work", "w?w", clickYes, click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.steps = c.steps;
        window.answer = c.answer;
        const auto works = static_cast<int>(std::count(c.steps.begin(), c.steps.end(), 'w'));
        window.duringWork = [&] {
            if (window.commandRuns != 1 || window.works != works) return;
            c.repeat(window);
            QueueClick(window.other);
        };
        QueueClick(window.command);
        ASSERT_TRUE(WaitFor([&] { return window.works >= works && !ui::Busy(); }));
        DeliverQueued();
        EXPECT_EQ(window.commandRuns, 1) << "the repeat ran the command again";
        EXPECT_EQ(window.boxes, 1) << "the question came again";
        EXPECT_EQ(window.otherPresses, 1) << "other input was lost";
        EXPECT_FALSE(window.command->isDown()) << "the button is left drawn pressed";

        QueueClick(window.command);
        ASSERT_TRUE(WaitFor([&] { return window.works >= 2 * works && !ui::Busy(); })) << "a later click was refused";
        EXPECT_EQ(window.commandRuns, 2);
        EXPECT_EQ(window.boxes, 2);
    }
}

// During work that the default button started, keys meant for other widgets reach them after the
// work: Enter or keypad Enter that another focused button or an in-place editor takes itself,
// Enter in a field of another window, which comes up to that window and presses its own default
// button, another button's mnemonic. The command runs once.
TEST(RunBeside, KeysForOtherWidgetsDuringTheWorkReachThemAfterIt)
{
    struct Scene {
        Window window;
        QTableWidget* table = nullptr;
        QDialog second;
        int secondPresses = 0;
        int secondReturns = 0;  // of the second window's field
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> give;  // during the work
        std::function<void(const Scene&)> check;
    };
    const auto pressesOther = [](const Scene& scene) { EXPECT_EQ(scene.window.otherPresses, 1); };
    const auto enterOnOther = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](Scene& scene) {
            QueueKey(&scene.window, Qt::Key_Backtab, Qt::ShiftModifier);  // from the field to Other
            QueueKey(&scene.window, key, modifiers);
        };
    };
    const Case cases[] = {
        {"Enter ends a cell's in-place edit",
         [](Scene& scene) {
             const QPoint cell = scene.table->visualItemRect(scene.table->item(0, 0)).center();
             QueueClickAt(scene.table->viewport(), cell);
             QueueClickAt(scene.table->viewport(), cell);
             QueueKeys(&scene.window, "7");
             QueueKey(&scene.window, Qt::Key_Return);
         },
         [](const Scene& scene) {
             EXPECT_EQ(scene.table->item(0, 0)->text().toStdString(), "7") << "the edit was not committed";
             EXPECT_EQ(scene.table->indexWidget(scene.table->model()->index(0, 0)), nullptr)
                 << "the in-place editor stayed open";
         }},
        {"Enter on another focused button", enterOnOther(Qt::Key_Return, Qt::NoModifier), pressesOther},
        {"keypad Enter on another focused button", enterOnOther(Qt::Key_Enter, Qt::KeypadModifier), pressesOther},
        {"Enter in a field of another window", [](Scene& scene) { QueueKey(&scene.second, Qt::Key_Return); },
         [](const Scene& scene) {
             EXPECT_EQ(scene.secondReturns, 1);
             EXPECT_EQ(scene.secondPresses, 1);
         }},
        {"another button's mnemonic", [](Scene& scene) { QueueKey(&scene.window, Qt::Key_O, Qt::AltModifier); },
         pressesOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        Window& window = scene.window;
        scene.table = new QTableWidget(1, 2, &window);
        for (int column = 0; column < 2; ++column)
            scene.table->setItem(0, column, new QTableWidgetItem(QStringLiteral("1")));
        window.layout()->addWidget(scene.table);
        auto* secondField = new QLineEdit(&scene.second);
        auto* secondDefault = new QPushButton(QStringLiteral("Second"), &scene.second);
        auto* secondLayout = new QVBoxLayout(&scene.second);
        secondLayout->addWidget(secondField);
        secondLayout->addWidget(secondDefault);
        secondDefault->setDefault(true);
        QObject::connect(secondField, &QLineEdit::returnPressed, [&scene] { ++scene.secondReturns; });
        QObject::connect(secondDefault, &QPushButton::clicked, [&scene] { ++scene.secondPresses; });
        scene.second.move(window.frameGeometry().topRight() + QPoint(20, 0));
        scene.second.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.second));
        secondField->setFocus();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // Enter in the field presses the default button, which starts the work.
        window.command->setDefault(true);
        window.edit->setFocus();
        window.duringWork = [&] {
            if (window.commandRuns == 1) c.give(scene);
        };
        QueueKey(&window, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return window.commandRuns > 0 && !ui::Busy(); }));
        DeliverQueued();
        QTest::qWait(200);  // a mnemonic clicks its button 100 ms after the key
        c.check(scene);
        EXPECT_EQ(window.commandRuns, 1);
    }
}

// Most commands end with a result message. The operator's input given during the work comes while
// the message is open, and its modality drops what is aimed at the window it blocks, as after a
// blocking call.
TEST(RunBeside, TheResultMessageDropsTheInputGivenDuringTheWorkForTheWindowItBlocks)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.edit->setFocus();
    window.steps = "w!";
    window.duringWork = [&window] {
        QueueKeys(&window, "12");
        QueueClick(window.other);
    };
    window.RunCommand();
    DeliverQueued();
    EXPECT_EQ(window.boxes, 1);
    EXPECT_EQ(window.otherPresses, 0) << "a click given during the work reached the blocked window";
    EXPECT_EQ(window.edit->text(), QString()) << "keys given during the work reached the blocked window";
}

// Only the button that started the work is let go: a click on another item of the list whose
// double-click started it, or on another item of the menu whose item started it, reaches its item
// after the work.
TEST(RunBeside, OtherItemsOfTheListOrMenuThatStartedTheWorkReachThemAfterIt)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const int subject = 0;

    auto* list = new QListWidget(&window);
    window.layout()->addWidget(list);
    list->addItems({QStringLiteral("first"), QStringLiteral("second")});
    QTest::qWait(50);
    int opened = 0;
    QObject::connect(list, &QListWidget::itemDoubleClicked, [&] {
        ++opened;
        QTimer::singleShot(20, [&] { QueueClickAt(list->viewport(), list->visualItemRect(list->item(1)).center()); });
        ui::RunBeside(&subject, [] { std::this_thread::sleep_for(100ms); });
    });
    const QPoint first = list->visualItemRect(list->item(0)).center();
    QueueClickAt(list->viewport(), first);
    QueueClickAt(list->viewport(), first);
    ASSERT_TRUE(WaitFor([&] { return opened == 1 && !ui::Busy(); }));
    DeliverQueued();
    EXPECT_EQ(list->currentRow(), 1) << "the click on the other item was let go";

    QMenu menu;
    QAction* start = menu.addAction(QStringLiteral("Start"));
    QAction* other = menu.addAction(QStringLiteral("Other"));
    int starts = 0;
    int others = 0;
    QObject::connect(other, &QAction::triggered, [&others] { ++others; });
    QObject::connect(start, &QAction::triggered, [&] {
        ++starts;
        QTimer::singleShot(20, [&] {
            menu.popup(window.geometry().center());
            QueueClickAt(&menu, menu.actionGeometry(other).center());
        });
        ui::RunBeside(&subject, [] { std::this_thread::sleep_for(150ms); });
    });
    menu.popup(window.geometry().center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QueueClickAt(&menu, menu.actionGeometry(start).center());
    ASSERT_TRUE(WaitFor([&] { return starts == 1 && !ui::Busy(); }));
    DeliverQueued();
    EXPECT_EQ(others, 1) << "the click on the other menu item was let go";
    EXPECT_EQ(starts, 1);
}

// Work that a timer or a posted call starts takes none of the operator's strokes for its start: a
// key typed into the field, or a click on a button, before the work and again during it, counts
// twice.
TEST(RunBeside, WorkStartedByATimerOrAPostedCallTakesNoStrokeForItsStart)
{
    using Starter = std::function<void(std::function<void()>)>;
    const std::pair<const char*, Starter> starters[] = {
        {"timer", [](std::function<void()> run) { QTimer::singleShot(30, std::move(run)); }},
        {"posted call",
         [](std::function<void()> run) { QMetaObject::invokeMethod(qApp, std::move(run), Qt::QueuedConnection); }},
    };
    struct Stroke {
        const char* name;
        std::function<void(Window&)> give;
        std::function<void(Window&)> check;
    };
    const Stroke strokes[] = {
        {"key in the field", [](Window& window) { QueueKeys(&window, "1"); },
         [](Window& window) { EXPECT_EQ(window.edit->text(), QStringLiteral("11")); }},
        {"click on a button", [](Window& window) { QueueClick(window.other); },
         [](Window& window) { EXPECT_EQ(window.otherPresses, 2); }},
    };
    for (const auto& [starterName, starter] : starters) {
        for (const Stroke& stroke : strokes) {
            SCOPED_TRACE(std::string(starterName) + ", " + stroke.name);
            Window window;
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            window.edit->setFocus();
            stroke.give(window);
            DeliverQueued();
            window.duringWork = [&] { stroke.give(window); };
            starter([&window] { window.RunCommand(); });
            ASSERT_TRUE(WaitFor([&] { return window.commandRuns == 1 && !ui::Busy(); }));
            DeliverQueued();
            stroke.check(window);
        }
    }
}

// A button pressed before work that a timer starts, and released while it runs, is released and
// clicked once the work has ended: not left drawn pressed with its click lost.
TEST(RunBeside, APressBeforeTheWorkIsReleasedAndClickedAfterIt)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QueuePress(window.other);
    DeliverQueued();
    ASSERT_TRUE(window.other->isDown());
    bool downDuringWork = false;
    window.duringWork = [&] {
        QueueRelease(window.other);
        QTimer::singleShot(50, &window, [&] { downDuringWork = window.other->isDown(); });
    };
    window.openGate = false;
    QTimer::singleShot(0, &window, [&] { window.RunCommand(); });
    QTimer::singleShot(150, &window, [&] { window.gate.open = true; });
    ASSERT_TRUE(WaitFor([&] { return window.commandRuns == 1 && !ui::Busy(); }));
    EXPECT_TRUE(downDuringWork) << "the release came during the work";
    DeliverQueued();
    EXPECT_FALSE(window.other->isDown());
    EXPECT_EQ(window.otherPresses, 1);
}

// A dialog (or message) that opens while work runs takes the operator's input and ends, and once
// the work and the dialog have ended the window takes input again.
TEST(RunBeside, ADialogOpenedDuringTheWorkTakesInput)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    testsupport::ScriptedDialogs dialogs;
    dialogs.Then([](QDialog& asked) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&asked));
        QueueClick(asked.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
    int answer = -1;
    window.duringWork = [&] {
        QDialog asked(&window);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &asked);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &asked, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &asked, &QDialog::reject);
        (new QVBoxLayout(&asked))->addWidget(buttons);
        answer = ui::Exec(asked);
    };
    window.RunCommand();
    dialogs.VerifyDone();
    EXPECT_EQ(answer, QDialog::Accepted) << "the click on OK did not reach the dialog";
    QueueClick(window.other);
    DeliverQueued();
    EXPECT_EQ(window.otherPresses, 1);
}

// The program's own accept() while the work runs ends the dialog at once, accepted.
TEST(RunBeside, AcceptDuringTheWorkEndsTheDialogAccepted)
{
    Window window;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int results = 0;
    QObject::connect(&window, &QDialog::finished, [&results] { ++results; });
    bool shownAfterAccept = true;
    window.duringWork = [&] {
        window.accept();
        shownAfterAccept = window.isVisible();
    };
    window.RunCommand();
    EXPECT_FALSE(shownAfterAccept) << "accept() waited for the work";
    DeliverQueued();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(window.isVisible());
}

// Edit reports run posted, in order, before work starts and never during it; a command learns of
// a refusal. Functions that wait for the end of the work run after it, or at once.
TEST(RunBeside, EditReportsAndWaitingFunctionsNeverRunDuringTheWork)
{
    QObject context;
    std::vector<std::string> order;
    ui::PostEditReport(&context, [&] {
        order.push_back("report 1");
        return true;
    });
    EXPECT_TRUE(order.empty()) << "a report ran before it was handed on";
    const int subject = 0;
    ui::RunBeside(&subject, [&order] { order.push_back("work"); });
    EXPECT_EQ(order, (std::vector<std::string>{"report 1", "work"}));

    order.clear();
    ui::WhenIdle(&context, [&order] { order.push_back("at once"); });
    Gate gate;
    QTimer::singleShot(20, [&] {
        ui::PostEditReport(&context, [&] {
            order.push_back("report 2");
            return true;
        });
        ui::WhenIdle(&context, [&order] { order.push_back("after the work"); });
        EXPECT_TRUE(ui::SettleEditReports()) << "a report ran during the work";
        QTimer::singleShot(50, [&gate] { gate.open = true; });
    });
    ui::RunBeside(&subject, [&] {
        gate.Wait();
        order.push_back("work");
    });
    EXPECT_EQ(order, (std::vector<std::string>{"at once", "work"}));
    ASSERT_TRUE(WaitFor([&order] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"at once", "work", "after the work", "report 2"}));

    // Settling runs what is posted, in order, and tells of a refusal.
    order.clear();
    for (const bool accepted : {true, false, true})
        ui::PostEditReport(&context, [&order, accepted] {
            order.push_back(accepted ? "taken" : "refused");
            return accepted;
        });
    EXPECT_FALSE(ui::SettleEditReports());
    EXPECT_EQ(order, (std::vector<std::string>{"taken", "refused", "taken"}));
    EXPECT_TRUE(ui::SettleEditReports());
}

// A report that refuses its edit stops the work from running, and the caller learns of it; a
// report of a dialog that has ended never runs, at the next turn or when a command settles.
TEST(RunBeside, ARefusedEditStopsTheWorkAndAnEndedDialogsReportsNeverRun)
{
    QObject context;
    const int subject = 0;
    ui::PostEditReport(&context, [] { return false; });
    bool ran = false;
    EXPECT_EQ(ui::RunBeside(&subject, [&ran] {
                  ran = true;
                  return true;
              }),
              std::nullopt);
    EXPECT_FALSE(ran) << "the work ran with a refused edit";
    ui::PostEditReport(&context, [] { return false; });
    EXPECT_FALSE(ui::RunBeside(&subject, [&ran] { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(ui::RunBeside(&subject, [] { return 5; }), 5) << "a refusal outlived its command";

    int reports = 0;
    for (const bool settle : {false, true}) {
        SCOPED_TRACE(settle ? "settled" : "at the next turn");
        QDialog dialog;
        auto* field = new QLineEdit(&dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ui::PostEditReport(field, [&reports] {
            ++reports;
            return false;
        });
        dialog.reject();
        if (settle) {
            EXPECT_TRUE(ui::SettleEditReports());
        }
        DeliverQueued();
        EXPECT_EQ(reports, 0) << "a report ran after its dialog had ended";
    }
}

// An object released with deleteLater during the work is gone when RunBeside returns.
TEST(RunBeside, WhatIsReleasedDuringTheWorkIsDeletedBeforeItReturns)
{
    const int subject = 0;
    QPointer<QObject> released = new QObject;
    QTimer::singleShot(10, released.data(), &QObject::deleteLater);
    ui::RunBeside(&subject, [] { std::this_thread::sleep_for(100ms); });
    EXPECT_TRUE(released.isNull());
}

// The end of work that was waited for is not taken for the end of work started after it: the
// window's thread does not wait for the later work, and finished comes once, for it.
TEST(BesideWork, EndOfEarlierWorkIsNotTakenForALaterOne)
{
    ui::BesideWork work;
    int finished = 0;
    QObject::connect(&work, &ui::BesideWork::finished, [&finished] { ++finished; });
    ASSERT_TRUE(work.Start([] {}));
    work.Wait();
    Gate gate;
    ASSERT_TRUE(work.Start([&gate] { gate.Wait(); }));
    QElapsedTimer turn;
    turn.start();
    QCoreApplication::processEvents();
    EXPECT_LT(turn.elapsed(), 1000) << "the window's thread waited for the later work";
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(work.Running());
    gate.open = true;
    ASSERT_TRUE(WaitFor([&finished] { return finished > 0; }));
    DeliverQueued();
    EXPECT_EQ(finished, 1);

    // What the work threw is kept for the owner, once.
    ASSERT_TRUE(work.Start([] { throw std::runtime_error("broke off"); }));
    ASSERT_TRUE(WaitFor([&finished] { return finished == 2; }));
    const std::exception_ptr failure = work.TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(ui::FailureText(failure), "broke off");
    EXPECT_FALSE(work.TakeFailure());
}

}  // namespace
