// ui-stall: how long the console's window thread goes without turning its event loop while it
// waits on a receiver. The console runs against receivers emulated in this process on loopback
// addresses, with the exchanges' real tries and waits, the operator's clicks made by the program;
// a 10 ms timer notes the longest time between two of its ticks in each case:
//   - login with a wrong, then the right password (a K500: a wrong password gets no answer);
//   - the satellite dialog's Apply (the K500, which loses its first answer to the RF write);
//   - "Refresh Guide" on a K700 that sends no guide (it answers every guide request with a
//     section nobody asked for);
//   - 30 s with the content sheet open on a K700 that drops every program-details request;
//   - Exit while the content sheet refreshes a K700 with several program rows that has gone
//     silent (the sheet closed, its refresh waiting for the details of a row).
// It prints a line per case, "longest stall <case>: <ms> ms = <ratio> x 100 ms". No display is
// needed (offscreen), and nothing leaves the loopback addresses.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "console/CommandIds.h"
#include "console/DeviceManagementDlg.h"
#include "console/LumaqMgmtDlg.h"
#include "console/PasswordEntryDlg.h"
#include "console/RFConfigDlg.h"
#include "console/ReceiverFinder.h"
#include "content/ContentPage.h"
#include "content/ProgramConfigPages.h"
#include "content/ProgramInfoRefresh.h"
#include "core/ReceiverDevice.h"
#include "core/ReceiverDiscovery.h"
#include "core/ReceiverList.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "tests/families/FamilyRig.h"
#include "tests/k700/K700Rig.h"
#include "tests/support/Loopback.h"
#include "tests/support/ui/StallMeter.h"

namespace {

using testsupport::StallMeter;

constexpr int kContentSeconds = 30;

bool failed = false;

void Fail(const std::string& what)
{
    std::cerr << "ui-stall: " << what << "\n";
    failed = true;
}

void PrintStall(const std::string& name, const StallMeter& meter)
{
    const long long ms = meter.Longest().count();
    std::printf("longest stall %s: %lld ms = %.2f x 100 ms\n", name.c_str(), ms, static_cast<double>(ms) / 100.0);
    std::fflush(stdout);
    std::cerr << "ui-stall: " << name << " took " << meter.Measured().count() << " ms\n";
}

// Turns the event loop for the time given, or until done answers true.
void Turn(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The one receiver at a loopback address: the search probes it instead of broadcasting.
class LoopbackFinder : public ReceiverFinder {
public:
    LoopbackFinder(std::string address, int probeMode) : address_(std::move(address)), probeMode_(probeMode) {}
    void DiscoverAll(ReceiverList& list, ReceiverOwner& owner) override
    {
        if (auto found = ProbeAddress(address_, 200, 2, probeMode_)) list.Append(owner.Adopt(std::move(found)));
    }
    std::unique_ptr<ReceiverDevice> ProbeAddress(const std::string& ip, int timeoutMs, int tries, int mode) override
    {
        DiscoveryOptions options;
        options.localAddress = *net::ParseIPv4("127.0.0.1");
        return ReceiverDiscovery(options).ProbeAddress(ip, timeoutMs, tries, mode);
    }

private:
    std::string address_;
    int probeMode_;
};

// Every message is answered at once (No to a question) and printed.
class Answers : public ui::Prompter {
public:
    ui::Answer Ask(QWidget*, const ui::Message& message) override
    {
        std::cerr << "ui-stall: message \"" << message.caption << "\": " << message.text << "\n";
        return message.buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Ok;
    }
};

// Plays the operator: each dialog the console runs is handed to the step for its kind, shown; a
// dialog the step leaves open is cancelled.
class Operator : public ui::DialogRunner {
public:
    std::function<void(CDeviceManagementDlg&)> onDeviceList;
    std::function<void(CPasswordEntryDlg&)> onLogin;
    std::function<void(CRFConfigDlg&)> onSatellite;
    std::function<void(ProgramConfigPages&)> onContent;

    int Run(QDialog& dialog) override
    {
        bool ended = false;
        QObject::connect(&dialog, &QDialog::finished, [&ended] { ended = true; });
        dialog.show();
        if (auto* list = dynamic_cast<CDeviceManagementDlg*>(&dialog); list && onDeviceList)
            onDeviceList(*list);
        else if (auto* prompt = dynamic_cast<CPasswordEntryDlg*>(&dialog); prompt && onLogin)
            onLogin(*prompt);
        else if (auto* satellite = dynamic_cast<CRFConfigDlg*>(&dialog); satellite && onSatellite)
            onSatellite(*satellite);
        else if (auto* sheet = dynamic_cast<ProgramConfigPages*>(&dialog); sheet && onContent)
            onContent(*sheet);
        if (!ended) dialog.reject();
        if (!ended) dialog.done(QDialog::Rejected);
        return dialog.result();
    }
};

void Trigger(QWidget& window, int id)
{
    if (QAction* action = window.findChild<QAction*>(ui::IdName(id))) action->trigger();
}

void Click(QWidget& root, int id)
{
    if (auto* button = root.findChild<QAbstractButton*>(ui::IdName(id))) button->click();
}

// One console session against the receiver at the address: the search finds it, the operator
// chooses it and logs in, then the session runs once the window shows the receiver responding,
// and the window is closed.
void RunConsole(const std::string& address, int probeMode, Operator& player, const std::function<void(CLumaqMgmtDlg&)>& session)
{
    ConsoleServices services;
    services.finder = std::make_shared<LoopbackFinder>(address, probeMode);
    CLumaqMgmtDlg window(services);
    player.onDeviceList = [&address](CDeviceManagementDlg& list) {
        const QList<QTreeWidgetItem*> rows =
            list.FoundList()->findItems(QString::fromStdString(address), Qt::MatchExactly, 1);
        if (rows.isEmpty()) return Fail("the search did not find " + address);
        emit list.FoundList()->itemDoubleClicked(rows.front(), 1);
    };
    bool ended = false;
    QObject::connect(&window, &CLumaqMgmtDlg::ended, [&ended] { ended = true; });
    window.Start();
    Turn(30000, [&] { return ended || (window.isVisible() && window.status.receiverResponding); });
    if (!ended && window.status.receiverResponding)
        session(window);
    else
        Fail("the console did not reach the receiver at " + address);
    Trigger(window, cmd::Exit);
    Turn(5000, [&ended] { return ended; });
}

void SignedFamilyCases(Operator& player)
{
    familytest::RemoteHost host(*FindSignedModel(R_K500));
    if (!host.started) return Fail("the emulated K500 did not start");
    StallMeter login;
    int prompts = 0;
    player.onLogin = [&](CPasswordEntryDlg& prompt) {
        if (prompts++ == 0) login.Start();
        if (auto* edit = prompt.findChild<QLineEdit*>(ui::IdName(CPasswordEntryDlg::kPasswordEdit)))
            edit->setText(prompts == 1 ? QStringLiteral("wrong") : QStringLiteral("secret"));
        prompt.accept();
    };
    StallMeter apply;
    player.onSatellite = [&](CRFConfigDlg& dialog) {
        if (auto* rate = dialog.findChild<QLineEdit*>(ui::IdName(CRFConfigDlg::kSymbolRate))) rate->setText("30");
        if (auto* rf = dialog.findChild<QLineEdit*>(ui::IdName(CRFConfigDlg::kRfFrequency))) rf->setText("11700");
        apply.Start();
        Click(dialog, CRFConfigDlg::kApplyButton);
        apply.Stop();
    };
    RunConsole(host.AddressText(), host.probeMode, player, [&](CLumaqMgmtDlg& window) {
        login.Stop();
        PrintStall("login with a wrong then a right password", login);
        // A lossy link: the answer to the first RF write is lost, and the write is tried again.
        host.device->SetFaults(emulator::SignedFamilyPersonality::kRfPort, emulator::Faults{.dropFirst = 1});
        Trigger(window, cmd::SatelliteConfiguration);
        if (apply.Measured().count() == 0) return Fail("the satellite dialog did not apply");
        PrintStall("satellite dialog Apply", apply);
    });
}

void K700Cases(Operator& player)
{
    emulator::K700State state;
    // Row 0 of the content forwards video program 101, whose details the receiver never answers;
    // every guide request is answered with a section that was not asked for.
    state.content[8] = 0;
    state.content[9] = 130;
    state.content[12] = 0;
    state.content[13] = 101;
    state.guideSectionInstead = 7;
    k700test::K700Host host(R_K700V, state);
    if (!host.started) return Fail("the emulated K700V did not start");
    player.onLogin = [](CPasswordEntryDlg& prompt) {
        if (auto* edit = prompt.findChild<QLineEdit*>(ui::IdName(CPasswordEntryDlg::kPasswordEdit)))
            edit->setText(QString::fromUtf8(k700test::kPassword));
        prompt.accept();
    };
    StallMeter open;
    StallMeter guide;
    player.onContent = [&](ProgramConfigPages& sheet) {
        open.Start();
        Turn(kContentSeconds * 1000);
        open.Stop();
        ContentPage* page = sheet.GetActivePage();
        if (!page) return Fail("the content sheet has no active page");
        guide.Start();
        Click(*page, ContentPage::kRefreshGuideId);
        guide.Stop();
    };
    RunConsole(host.AddressText(), 0, player, [&](CLumaqMgmtDlg& window) {
        Trigger(window, cmd::ContentConfiguration);
        if (open.Measured().count() == 0) return Fail("the content sheet did not open");
        PrintStall("content sheet open " + std::to_string(kContentSeconds) + " s, program details dropped", open);
        PrintStall("Refresh Guide on a K700 that sends no guide", guide);
    });
    std::cerr << "ui-stall: the K700 was asked for program details "
              << host.WithState([](emulator::K700State& s) { return s.programQueries.size(); }) << " times\n";
}

void ExitDuringRefreshCase(Operator& player)
{
    constexpr int kRows = 6;
    emulator::K700State state;
    emulator::AddVideoPrograms(state, kRows);
    k700test::K700Host host(R_K700V, state);
    if (!host.started) return Fail("the emulated K700V did not start");
    auto queries = [&host] { return host.WithState([](emulator::K700State& s) { return s.programQueries.size(); }); };
    player.onLogin = [](CPasswordEntryDlg& prompt) {
        if (auto* edit = prompt.findChild<QLineEdit*>(ui::IdName(CPasswordEntryDlg::kPasswordEdit)))
            edit->setText(QString::fromUtf8(k700test::kPassword));
        prompt.accept();
    };
    bool refreshing = false;
    player.onContent = [&](ProgramConfigPages& sheet) {
        ContentPage* page = sheet.GetActivePage();
        if (!page) return Fail("the content sheet has no active page");
        // The receiver falls silent; a tick of the refresh asks it for the details of its rows, each
        // four tries of 1 s. The operator closes the sheet meanwhile: the refresh sends nothing more,
        // but waits on for the answer of the try under way.
        host.SetFaults(emulator::Faults{.silent = true});
        const size_t asked = queries();
        page->OnTimer();
        Turn(5000, [&] { return queries() > asked; });
        refreshing = page->Refresh().Refreshing() && queries() > asked;
        sheet.reject();
    };
    RunConsole(host.AddressText(), 0, player, [&](CLumaqMgmtDlg& window) {
        Trigger(window, cmd::ContentConfiguration);
        if (!refreshing) return Fail("the content sheet's refresh did not wait for the silent K700");
        StallMeter exit;
        bool ended = false;
        QObject::connect(&window, &CLumaqMgmtDlg::ended, [&ended] { ended = true; });
        exit.Start();
        Trigger(window, cmd::Exit);
        Turn(30000, [&ended] { return ended; });
        exit.Stop();
        if (!ended) return Fail("Exit did not end the console");
        PrintStall("Exit while the content sheet refreshes a silent K700 with " + std::to_string(kRows) +
                       " program rows",
                   exit);
    });
    player.onContent = {};
    // The refresh gave way to the close of the receiver and has ended, or ends now.
    ProgramInfoRefresh::WaitForAll();
    std::cerr << "ui-stall: the silent K700 was asked for program details " << queries() << " times\n";
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    Answers answers;
    ui::ScopedPrompter answering(answers);
    Operator player;
    ui::ScopedDialogRunner playing(player);
    SignedFamilyCases(player);
    K700Cases(player);
    ExitDuringRefreshCase(player);
    return failed ? 1 : 0;
}
