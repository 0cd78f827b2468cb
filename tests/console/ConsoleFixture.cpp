/*
 * Builds the fakes and steps on which tests of the main window run. Services hands a window the
 * fixture's finder, a tray that writes to the shared record and a clock that reads now; StartUp
 * then runs the search to its end, and Report and Issue drive the window afterwards. The dialog
 * helpers only return steps, which act once a dialog is passed to them. The finder's containers
 * have no lock although a worker uses them, so a test should fill them before a search or probe
 * and read them after it.
 */
#include "tests/console/ConsoleFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <atomic>
#include <stdexcept>

#include <unistd.h>

#include "console/PasswordEntryDlg.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/IpAddressEdit.h"

namespace testsupport {

std::string UnsupportedDeviceMessageFor(const std::string& displayName)
{
    return "This management software is designed to work with the following devices...\n\n\tK40+\n\tK40+ Pro\n"
           "\tK40CA\n\tK40CA Pro\n\tK40FK\n\tK40FK Pro\n\tK40 IP REMAP\n\tK500\n\tK500 Pro\n\tK500CA\n\tK500CA Pro\n"
           "\tK500CA-CS\n\tK500CA-CS2\n\tK500CA-RSA-CS\n\tK500FK\n\tK500FK Pro\n\tK500V\n\tK500VCA\n\tK700N\n"
           "\tK700D\n\tK700DFK\n\tK700E\n\tK700R\n\tK700M\n\tK700MCA\n\tK700\n\tK700CA\n\tK700S2\n\tK700S2CA\n"
           "\tK700V\n\tK700VCA\n\tK700VS2\n\tK700VS2CA\n\nThe selected device, " +
           displayName + ", is not suported.";
}

// Ownership of each prepared receiver passes to owner, and the list gets what Adopt returns. The
// moved-from pointers are then cleared, so a second search adds nothing unless the test refills
// found. The throw comes last, which leaves the list filled when the search breaks off.
void FakeFinder::DiscoverAll(ReceiverList& list, ReceiverOwner& owner)
{
    if (duringDiscovery) duringDiscovery();
    for (auto& receiver : found) list.Append(owner.Adopt(std::move(receiver)));
    found.clear();
    if (discoveryBreaksOff) throw std::runtime_error("the search broke off");
}

// Each prepared answer is given once: a second probe of the same address returns null, as for an
// unknown one. The address is recorded either way.
std::unique_ptr<ReceiverDevice> FakeFinder::ProbeAddress(const std::string& ip, int, int, int)
{
    if (duringProbe) duringProbe();
    probed.push_back(ip);
    auto it = probeAnswers.find(ip);
    if (it == probeAnswers.end()) return nullptr;
    std::unique_ptr<ReceiverDevice> answer = std::move(it->second);
    probeAnswers.erase(it);
    return answer;
}

TempAppData::TempAppData()
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, and the counter separates
    // fixtures within one process. A leftover folder from an earlier process with the same id is
    // emptied first.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("console-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    scope_.emplace(folder_.string());
}

TempAppData::~TempAppData()
{
    // The scope ends before its folder is deleted. The error_code overload keeps a failed removal
    // from throwing out of the destructor.
    scope_.reset();
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

ConsoleServices ConsoleTest::Services()
{
    ConsoleServices services;
    services.finder = finder;
    services.makeTray = [record = tray] { return std::make_unique<FakeTrayIcon>(record); };
    // Captures the fixture, so the services must not outlive it; a later change to now is seen at
    // the next call.
    services.clock = [this] { return now; };
    return services;
}

void ConsoleTest::Watch(CLumaqMgmtDlg& window)
{
    QObject::connect(&window, &CLumaqMgmtDlg::ended, [this](int code) { ends.push_back(code); });
}

void ConsoleTest::StartUp(CLumaqMgmtDlg& window)
{
    window.Start();
    // A failed assertion leaves only this helper, so the caller has to check HasFatalFailure
    // itself.
    ASSERT_TRUE(WaitFor([&window] { return !window.Searching(); })) << "the search did not end";
    QCoreApplication::processEvents();
}

void ConsoleTest::Report(CLumaqMgmtDlg& window)
{
    window.pollState.lastStatusTime.store(now);
    // Set after the time, so whoever sees the flag also finds the matching time.
    window.pollState.newStatus.store(true);
    window.OnStatusTick();
}

void ConsoleTest::Issue(CLumaqMgmtDlg& window, int id)
{
    // The counter Reset buttons are plain buttons; every other command is an action.
    if (auto* button = window.findChild<QPushButton*>(ui::IdName(id))) {
        // Emitting the signal reaches the handler even when the button is disabled, where click()
        // would do nothing.
        emit button->clicked();
        return;
    }
    if (QAction* action = CommandAction(&window, id)) emit action->triggered();
}

ScriptedDialogs::Step ConsoleTest::ChooseFound(const std::string& ip)
{
    return [ip](QDialog& dialog) {
        auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
        const QList<QTreeWidgetItem*> rows =
            list.FoundList()->findItems(QString::fromStdString(ip), Qt::MatchExactly, 1);
        ASSERT_EQ(rows.size(), 1) << ip;
        emit list.FoundList()->itemDoubleClicked(rows.front(), 1);
    };
}

ScriptedDialogs::Step ConsoleTest::ChooseManaged(const std::string& ip)
{
    return [ip](QDialog& dialog) {
        auto& list = dynamic_cast<CDeviceManagementDlg&>(dialog);
        list.AddressField()->SetAddress(net::ParseIPv4(ip).value());
        // The row exists only after Add, so the lookup has to follow; an address listed twice
        // fails the size check.
        Click(&list, CDeviceManagementDlg::kAddButton);
        const QList<QTreeWidgetItem*> rows =
            list.ManagedList()->findItems(QString::fromStdString(ip), Qt::MatchExactly, 1);
        ASSERT_EQ(rows.size(), 1) << ip;
        emit list.ManagedList()->itemDoubleClicked(rows.front(), 1);
    };
}

ScriptedDialogs::Step ConsoleTest::CancelList()
{
    return [](QDialog& dialog) { PressCancel(dynamic_cast<CDeviceManagementDlg&>(dialog)); };
}

ScriptedDialogs::Step ConsoleTest::EnterPassword(const std::string& password)
{
    return [password](QDialog& dialog) {
        auto& prompt = dynamic_cast<CPasswordEntryDlg&>(dialog);
        Type(&prompt, CPasswordEntryDlg::kPasswordEdit, password);
        PressOk(prompt);
    };
}

ScriptedDialogs::Step ConsoleTest::CancelPrompt()
{
    return [](QDialog& dialog) { PressCancel(dynamic_cast<CPasswordEntryDlg&>(dialog)); };
}

}  // namespace testsupport
