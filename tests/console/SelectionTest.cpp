// Receiver selection and login at start-up: every outcome, its messages, what happens to the
// receivers, and how the program goes on.
#include <QApplication>
#include <QSplashScreen>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "console/PasswordEntryDlg.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverModel.h"
#include "tests/console/ConsoleFixture.h"

namespace testsupport {
namespace {

const std::string kIp = "10.0.0.1";
const std::string kMac = "02-51-73-00-00-01";
const std::string kOtherIp = "10.0.0.2";
const std::string kLine = "K500 -> IP: 10.0.0.1  MAC: 02-51-73-00-00-01";
const std::string kNoDevice = "No Selected Device ";
const std::string kInvalid = "Invalid password. \n ";
const std::string kThreeAttempts = "You have 3 invalid login attempts the application will exit";

struct Message {
    std::string caption;
    std::string text;
};

const Message kOpenFailed{
    "Network configuration Error",
    "Device Open Failed!\n\nThe IP address of the device you are trying to configure might not be accessible from "
    "your computer. \nThe IP address of the receiver is 0.0.0.0. \nPlease make sure the IP address of your PC is on "
    "the same subnet.\nThen run this application again."};
const Message kCheckFailed{
    "Network configuration Error",
    "The IP address of the device you are trying to configure isn't accessible from your computer. \nThe IP address "
    "of the receiver is 10.0.0.1. \nPlease change the IP address of your PC to be on the same subnet.\nThen run this "
    "application again."};
const Message kRefusedK500J{"ERROR", UnsupportedDeviceMessageFor("K500J")};
const Message kBadPassword{"Password Error", kInvalid};
const Message kGiveUp{"Password Error", kThreeAttempts};

constexpr int kCancel = -1;  // the list or the prompt is cancelled

// The defaults describe a K500 that opens, passes its check and supports a password, so a case
// names only what differs. The cases use designated initializers, which C++ accepts in declaration
// order only: moving a field here can break them.
struct SelectionCase {
    const char* name;
    int model = R_K500;
    std::string ip = kIp;
    // Decides whether the receiver supports PASSWORD at all, not whether the right one is typed.
    // Without it the selection is expected to skip the prompt and log no "login:" entry.
    bool password = true;
    bool openFails = false;
    bool checkFails = false;
    bool cancelList = false;
    bool managed = false;  // chosen from the managed list: the address is probed
    std::vector<std::string> logins{};  // "" cancels the prompt
    // Expected:
    bool selected = false;
    std::vector<Message> messages{};
    // The log as it stands right after StartUp, without the destruction of the receiver that was
    // not chosen, which the test counts on its own.
    std::vector<std::string> events{};
    bool keepsReceiver = false;  // the chosen receiver is still held (open failed, model refused)
    int exitCode = 0;            // the window's end: 0 the orderly close, 1 the immediate end
    std::string line{};
};

class SelectionOutcome : public ConsoleTest, public ::testing::WithParamInterface<SelectionCase> {};

// The receivers, dialogs and messages are all prepared before StartUp, because the selection
// consumes them while it runs. The checks after it then see the finished result: the log, the held
// receiver, the recorded ends, the line shown and the polled device.
TEST_P(SelectionOutcome, MessagesReceiversAndWhatFollows)
{
    const SelectionCase& c = GetParam();
    auto chosen = MakeReceiver(c.model, c.ip, kMac, log, c.password ? std::vector<int>{PASSWORD} : std::vector<int>{});
    // The answers are set before the hand-over below, since chosen is null once it has been moved
    // from.
    chosen->openFails = c.openFails;
    chosen->checkAnswer = !c.checkFails;
    // A managed receiver is left out of the discovered ones and stored under its address as the
    // answer to a probe, so it can be reached only through the managed list.
    if (c.managed)
        finder->probeAnswers[c.ip] = std::move(chosen);
    else
        finder->found.push_back(std::move(chosen));
    // This second receiver is discovered in every case and never chosen, which gives each case
    // something that the selection has to release.
    finder->found.push_back(MakeReceiver(R_K700, kOtherIp, "02-51-73-00-00-02", log));

    CLumaqMgmtDlg window(Services());
    Watch(window);
    ScriptedPrompter prompter;
    for (const Message& message : c.messages) prompter.Expect(message.caption, message.text);
    ScriptedDialogs dialogs;
    dialogs.Then(c.cancelList ? CancelList() : c.managed ? ChooseManaged(c.ip) : ChooseFound(c.ip));
    // Empty at the start, so the first prompt is expected to open with a blank field. With the
    // logins "wrong", "worse", "secret" the prompts must open with "", "wrong" and "worse".
    std::string previous;
    for (const std::string& password : c.logins) {
        // Both strings are captured by copy: the step runs inside StartUp, when the loop and its
        // variables are gone.
        dialogs.Then([password, previous](QDialog& prompt) {
            // Each attempt opens with the password of the attempt before it.
            EXPECT_EQ(TextOf(&prompt, CPasswordEntryDlg::kPasswordEdit), previous);
            if (password.empty()) return CancelPrompt()(prompt);
            EnterPassword(password)(prompt);
        });
        previous = password;
    }

    StartUp(window);

    std::vector<std::string> events;
    // The other receiver's destruction is taken out so that its place among the events is left
    // open. How often it happens is checked separately below.
    for (const std::string& event : log->events)
        if (event != "destroyed:" + kOtherIp) events.push_back(event);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(log->Count("destroyed:" + kOtherIp), 1) << "the receiver not chosen is released";
    // A selection that failed without the immediate end closes the window, which releases a
    // receiver that the selection kept.
    EXPECT_EQ(window.selectedDevice != nullptr, c.selected || (c.keepsReceiver && c.exitCode));
    // A successful selection leaves no end recorded, and any other leaves exactly one. This also
    // catches a window that ends twice.
    EXPECT_EQ(ends, c.selected ? std::vector<int>{} : std::vector<int>{c.exitCode});
    EXPECT_EQ(window.SelectedDeviceLine(), c.line);
    EXPECT_EQ(window.isVisible(), c.selected);
    // Holding a receiver is not the same as polling it. In OpenFails the window still holds the
    // receiver after StartUp, yet the polled device must be null.
    EXPECT_EQ(window.pollState.device.load(), c.selected ? window.selectedDevice.get() : nullptr);

    // The prompt forgets the password once the login is over.
    std::string password;
    EXPECT_FALSE(window.loginPrompt.GetPassword(password));
    EXPECT_EQ(TextOf(&window.loginPrompt, CPasswordEntryDlg::kPasswordEdit), "");
    // After a success the window is still open, so the test closes it itself. In the other cases
    // an end has already been recorded.
    if (c.selected) window.OnClose();
}

// The expected line also shows how far a selection came: kNoDevice after a cancelled list or a
// refused model, empty after a failed open or check, and kLine once the check has passed, even if
// the login then fails. The third wrong password brings its own kBadPassword message before
// kGiveUp, so three failures make four messages. Where a receiver is dropped after being chosen,
// "forget" has to come before its destruction.
const SelectionCase kSelectionCases[] = {
    {.name = "ListCancelled", .cancelList = true, .events = {"destroyed:" + kIp}, .line = kNoDevice},
    {.name = "ModelRefused",
     .model = R_K500J,
     .managed = true,
     .messages = {kRefusedK500J},
     .events = {"forget", "destroyed:" + kIp},
     .keepsReceiver = true,
     .line = kNoDevice},
    {.name = "OpenFails",
     .ip = "0.0.0.0",
     .openFails = true,
     .messages = {kOpenFailed},
     .events = {},
     .keepsReceiver = true,
     .exitCode = 1},
    {.name = "CheckFails",
     .checkFails = true,
     .messages = {kCheckFailed},
     .events = {"check", "forget", "destroyed:" + kIp},
     .exitCode = 1},
    {.name = "NoPasswordNoPrompt",
     .password = false,
     .selected = true,
     .events = {"check", "read"},
     .line = kLine},
    {.name = "RightPasswordAtTheThirdAttempt",
     .logins = {"wrong", "worse", "secret"},
     .selected = true,
     .messages = {kBadPassword, kBadPassword},
     .events = {"check", "login:wrong", "login:worse", "login:secret", "read"},
     .line = kLine},
    {.name = "ThreeWrongPasswords",
     .logins = {"wrong", "worse", "worst"},
     .messages = {kBadPassword, kBadPassword, kBadPassword, kGiveUp},
     .events = {"check", "login:wrong", "login:worse", "login:worst", "forget", "destroyed:" + kIp},
     .line = kLine},
    {.name = "PromptCancelled", .logins = {""}, .events = {"check", "forget", "destroyed:" + kIp}, .line = kLine},
};

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Console, SelectionOutcome, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The search runs on a worker thread while the window's thread keeps serving its events with the
// splash drawn; the splash is gone once the search has ended.
TEST_F(ConsoleTest, DiscoveryRunsBesideASplashThatStaysDrawn)
{
    // While the search runs, the window's thread looks at the splash.
    std::atomic<bool> searching{false};
    // The two flags form a handshake between the threads: the search raises searching, the
    // window's thread looks at the splash and raises served. They are atomic because each is
    // written on one thread and read on the other.
    std::atomic<bool> served{false};
    bool splashShown = false;
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id discoveryThread;
    finder->duringDiscovery = [&] {
        discoveryThread = std::this_thread::get_id();
        searching = true;
        // Keeps the search open until the splash has been looked at, for at most 500 waits of 10
        // ms, about 5 seconds. If the window's thread is blocked, the test therefore fails on
        // served instead of hanging.
        for (int i = 0; i < 500 && !served; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, [&] {
        // Only the first timeout after the search has begun takes the look; earlier and later ones
        // do nothing.
        if (!searching || served) return;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<QSplashScreen*>(window))
                splashShown = splashShown ||
                              (splash->isVisible() && splash->message() == "Searching for Lumaq receivers...");
        // Raised after the look, because it lets the search end and the splash may go from then
        // on.
        served = true;
    });
    looking.start(5);
    CLumaqMgmtDlg window(Services());
    Watch(window);
    ScriptedDialogs dialogs;
    dialogs.Then(CancelList());
    StartUp(window);
    EXPECT_TRUE(served) << "the window thread stood still during discovery";
    EXPECT_TRUE(splashShown);
    EXPECT_NE(discoveryThread, windowThread);
    EXPECT_EQ(ends, std::vector<int>{0});
    for (QWidget* topLevel : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QSplashScreen*>(topLevel), nullptr) << "the splash is gone after discovery";
}

// The prompt cuts the 15 typed characters of "secret-and-more" to the first 8, "secret-a". That is
// a wrong password, so the test goes on to "wrong" and then "secret", the third and last attempt
// allowed.
TEST_F(ConsoleTest, LoginPromptNamesTheReceiverAndTakesEightCharacters)
{
    finder->found.push_back(MakeReceiver(R_K500, kIp, kMac, log, {PASSWORD}));
    CLumaqMgmtDlg window(Services());
    ScriptedDialogs dialogs;
    dialogs.Then(ChooseFound(kIp)).Then([](QDialog& prompt) {
        EXPECT_EQ(prompt.windowTitle().toStdString(), "Please Enter the Password for the Device");
        EXPECT_EQ(TextOf(&prompt, 1112), "K500 device:");
        EXPECT_EQ(TextOf(&prompt, 1215), "IP  " + kIp);
        EXPECT_EQ(TextOf(&prompt, 1216), "MAC  " + kMac);
        Type(&prompt, CPasswordEntryDlg::kPasswordEdit, "secret-and-more");
        EXPECT_EQ(TextOf(&prompt, CPasswordEntryDlg::kPasswordEdit), "secret-a");
        PressOk(prompt);
    });
    ScriptedPrompter prompter;
    // One message for "secret-a" and one for "wrong"; the third attempt succeeds without any.
    prompter.Expect("Password Error", kInvalid).Expect("Password Error", kInvalid);
    dialogs.Then(EnterPassword("wrong")).Then(EnterPassword("secret"));
    StartUp(window);
    EXPECT_NE(window.selectedDevice, nullptr);
    EXPECT_EQ(log->Count("login:secret-a"), 1);
    window.OnClose();
}

// The login runs beside the event loop: the prompt stays on screen with the wait cursor until the
// receiver has answered, and only then does "Invalid password" come.
TEST_F(ConsoleTest, PromptStaysOnScreenUntilTheLoginIsAnswered)
{
    auto made = MakeReceiver(R_K500, kIp, kMac, log, {PASSWORD});
    // Moving the pointer into the finder hands over ownership but leaves the object where it is,
    // so this reference stays usable for setting duringLogin below.
    ScriptedReceiver& receiver = *made;
    finder->found.push_back(std::move(made));
    CLumaqMgmtDlg window(Services());
    // While a login waits for its answer, the window's thread notes what the operator sees.
    std::vector<std::string> seen;
    // Raised by the thread that logs in and lowered by the window's thread once it has noted what
    // is on screen. The login waits for that, at most 500 times 5 ms, or 2.5 seconds.
    std::atomic<bool> asking{false};
    const std::thread::id windowThread = std::this_thread::get_id();
    receiver.duringLogin = [&] {
        // On the window's own thread the timer could not fire during the wait. Returning at once
        // leaves seen empty, so a login that blocks the window fails the comparison below without
        // the delay.
        if (std::this_thread::get_id() == windowThread) return;
        asking = true;
        for (int i = 0; i < 500 && asking; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, [&] {
        if (!asking) return;
        const QCursor* cursor = QApplication::overrideCursor();
        seen.push_back(std::string(window.loginPrompt.isVisible() ? "prompt shown" : "prompt gone") +
                       (cursor && cursor->shape() == Qt::WaitCursor ? ", waiting" : ""));
        // Lowered last, so that the login cannot be answered before the note is taken, and so that
        // each login gives a single note.
        asking = false;
    });
    looking.start(5);
    ScriptedDialogs dialogs;
    ScriptedPrompter prompter;
    prompter.Expect("Password Error", kInvalid);
    dialogs.Then(ChooseFound(kIp)).Then(EnterPassword("wrong")).Then(EnterPassword("secret"));
    StartUp(window);
    // One note for each of the two logins. The prompt has to be visible with the wait cursor in
    // both, the refused one and the accepted one.
    EXPECT_EQ(seen, (std::vector<std::string>{"prompt shown, waiting", "prompt shown, waiting"}));
    EXPECT_NE(window.selectedDevice, nullptr);
    window.OnClose();
}

}  // namespace
}  // namespace testsupport
