// console-monitor: runs the console against one receiver, chooses it, logs in, lets the main
// window monitor it for the given time and leaves through "E&xit". It prints the CPU time (user
// and system, every thread) and the memory the process used while monitoring. Meant to run beside
// receiver-emulator in a private network namespace (bench/monitor_cpu.sh). The receiver must be on
// a loopback address, and the search at start-up asks that address instead of broadcasting, so
// nothing leaves the machine even outside the namespace.
//
// --status ask (the default): the receiver is chosen from the managed list, so the console asks
// it for every report. --status listen: it is chosen among the receivers the search heard
// broadcasting their status (to port 6516 of 127.0.0.1), so the console listens for its reports.
//
// Under callgrind (valgrind --tool=callgrind --separate-threads=yes console-monitor ...), the
// window thread's counts start with the monitored time and are written when it ends (the file
// ending in .1-01): divided by the status ticks printed, the instructions per tick.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QLineEdit>
#include <QTreeWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <sys/resource.h>
#include <time.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(where)
#endif

#include "console/CommandIds.h"
#include "console/DeviceManagementDlg.h"
#include "console/LumaqMgmt.h"
#include "console/PasswordEntryDlg.h"
#include "console/ReceiverFinder.h"
#include "core/ReceiverDevice.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"

namespace {

struct Options {
    std::string address = "127.0.0.5";
    std::string password;
    int seconds = 60;
    bool listen = false;  // choose the receiver the search heard broadcasting
};

// The CPU time of the process so far, in user space and in the kernel, and that of the calling
// thread (the window's), in seconds.
struct CpuTime {
    double user = 0;
    double system = 0;
    double thisThread = 0;
    double Total() const { return user + system; }
};

CpuTime CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    timespec thread{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    return {seconds(usage.ru_utime), seconds(usage.ru_stime),
            static_cast<double>(thread.tv_sec) + static_cast<double>(thread.tv_nsec) / 1e9};
}

// VmRSS or VmHWM of this process, in kB.
long MemoryKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

void Click(QWidget* root, int id)
{
    if (auto* button = root->findChild<QAbstractButton*>(ui::IdName(id))) button->click();
}

// No message box may appear while monitoring; one that does is printed and answered.
class ReportingPrompter : public ui::Prompter {
public:
    ui::Answer Ask(QWidget*, const ui::Message& message) override
    {
        std::cerr << "console-monitor: message \"" << message.caption << "\": " << message.text << "\n";
        ++shown;
        return message.buttons == ui::Buttons::YesNo ? ui::Answer::No : ui::Answer::Ok;
    }
    int shown = 0;
};

// Plays the operator in the device list and the login prompt.
class Operator : public ui::DialogRunner {
public:
    explicit Operator(const Options& options) : options_(options) {}

    int Run(QDialog& dialog) override
    {
        bool ended = false;
        QObject::connect(&dialog, &QDialog::finished, [&ended] { ended = true; });
        if (auto* list = dynamic_cast<CDeviceManagementDlg*>(&dialog)) {
            const std::optional<uint32_t> address = net::ParseIPv4(options_.address);
            if (options_.listen) {
                const QList<QTreeWidgetItem*> rows =
                    list->FoundList()->findItems(QString::fromStdString(options_.address), Qt::MatchExactly, 1);
                if (!rows.isEmpty()) emit list->FoundList()->itemDoubleClicked(rows.front(), 1);
            } else if (address) {
                list->AddressField()->SetAddress(*address);
                Click(list, CDeviceManagementDlg::kAddButton);
                const QList<QTreeWidgetItem*> rows =
                    list->ManagedList()->findItems(QString::fromStdString(options_.address), Qt::MatchExactly, 1);
                if (!rows.isEmpty()) emit list->ManagedList()->itemDoubleClicked(rows.front(), 1);
            }
            // The probe answers on its own time.
            QElapsedTimer clock;
            clock.start();
            while (list->Probing() && clock.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        } else if (auto* prompt = dynamic_cast<CPasswordEntryDlg*>(&dialog)) {
            if (auto* edit = prompt->findChild<QLineEdit*>(ui::IdName(CPasswordEntryDlg::kPasswordEdit)))
                edit->setText(QString::fromStdString(options_.password));
            prompt->accept();
        }
        if (!ended) dialog.reject();
        return dialog.result();
    }

private:
    const Options& options_;
};

// Watches the main window: waits for the first report, measures a window of the given length in
// the application's own event loop, as when an operator watches it, and leaves through "E&xit".
class Monitor : public QObject {
public:
    Monitor(CLumaqMgmtDlg& main, const Options& options) : main_(main), options_(options)
    {
        connect(&poll_, &QTimer::timeout, this, [this] { WaitForReport(); });
        poll_.start(50);
        clock_.start();
    }
    bool monitored = false;

private:
    void WaitForReport()
    {
        if (!main_.status.receiverResponding) {
            if (clock_.elapsed() < 30000) return;
            std::cerr << "console-monitor: the receiver never reported\n";
            poll_.stop();
            Exit();
            return;
        }
        poll_.stop();
        if (!main_.selectedDevice || main_.selectedDevice->RequestsStatus() == options_.listen) {
            std::cerr << "console-monitor: the receiver was not chosen the way asked\n";
            Exit();
            return;
        }
        CALLGRIND_ZERO_STATS;
        cpuBefore_ = CpuSeconds();
        ticksBefore_ = main_.status.timerTicks;
        clock_.restart();
        QTimer::singleShot(options_.seconds * 1000, this, [this] { Report(); });
    }

    void Report()
    {
        CALLGRIND_DUMP_STATS_AT("monitored");
        const double elapsed = static_cast<double>(clock_.elapsed()) / 1000.0;
        const CpuTime after = CpuSeconds();
        const double cpu = after.Total() - cpuBefore_.Total();
        const double window = after.thisThread - cpuBefore_.thisThread;
        std::printf("%s receiver monitored for %.1f s: %d status ticks, responding at the end: %s\n",
                    options_.listen ? "listening to a" : "asking a", elapsed, main_.status.timerTicks - ticksBefore_,
                    main_.status.receiverResponding ? "yes" : "no");
        std::printf("CPU time used: %.3f s = %.2f %% of one core (user %.3f s, system %.3f s)\n", cpu,
                    100.0 * cpu / elapsed, after.user - cpuBefore_.user, after.system - cpuBefore_.system);
        std::printf("  the window's thread %.3f s = %.2f %%, the other threads %.3f s = %.2f %%\n", window,
                    100.0 * window / elapsed, cpu - window, 100.0 * (cpu - window) / elapsed);
        std::printf("resident memory: %ld kB now, %ld kB at most\n", MemoryKb("VmRSS"), MemoryKb("VmHWM"));
        std::fflush(stdout);
        monitored = true;
        Exit();
    }

    void Exit()
    {
        if (QAction* exit = main_.findChild<QAction*>(ui::IdName(cmd::Exit))) exit->trigger();
    }

    CLumaqMgmtDlg& main_;
    const Options& options_;
    QTimer poll_;
    QElapsedTimer clock_;
    CpuTime cpuBefore_;
    int ticksBefore_ = 0;
};

int Usage()
{
    std::cerr << "usage: console-monitor --address 127.X.Y.Z --password-file F [--seconds N] [--status ask|listen]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--address") {
            options.address = value;
        } else if (flag == "--password-file") {
            std::ifstream file(value);
            if (!file) return Usage();
            std::getline(file, options.password);
        } else if (flag == "--seconds") {
            options.seconds = std::atoi(value.c_str());
        } else if (flag == "--status") {
            if (value != "ask" && value != "listen") return Usage();
            options.listen = value == "listen";
        } else {
            return Usage();
        }
    }
    if (argc % 2 == 0 || options.seconds <= 0) return Usage();
    const std::optional<uint32_t> address = net::ParseIPv4(options.address);
    if (!address || !net::IsLoopback(*address)) {
        std::cerr << "console-monitor: the receiver's address must be a loopback address (127.X.Y.Z)\n";
        return Usage();
    }
    ConsoleServices services;
    DiscoveryOptions discovery;
    discovery.broadcastAddress = *address;
    discovery.localAddress = *net::ParseIPv4("127.0.0.1");
    services.finder = std::make_shared<NetworkReceiverFinder>(discovery);

    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    ReportingPrompter prompter;
    ui::ScopedPrompter prompterScope(prompter);
    Operator player(options);
    ui::ScopedDialogRunner runnerScope(player);
    CLumaqMgmtApp app(services);
    app.InitInstance();
    Monitor monitor(*app.MainWindow(), options);
    const int code = QApplication::exec();
    return code == 0 && monitor.monitored && prompter.shown == 0 ? 0 : 1;
}
