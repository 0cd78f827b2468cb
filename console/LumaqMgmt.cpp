#include "console/LumaqMgmt.h"

#include <QCoreApplication>
#include <QTimer>

#include "console/CodeDownloadDlg.h"
#include "content/ProgramInfoRefresh.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgramVersion.h"

uint32_t ReleaseVersionMS = 0;
uint32_t ReleaseVersionLS = 0;

CLumaqMgmtApp::CLumaqMgmtApp(ConsoleServices services) : services_(std::move(services))
{
    if (!services_.firmwareDownload)
        services_.firmwareDownload = [](QWidget* parent, ReceiverDevice& device) {
            CCodeDownloadDlg dialog(device, {}, parent);
            ui::Exec(dialog);
        };
}

CLumaqMgmtApp::~CLumaqMgmtApp()
{
    window_.reset();
    // A program information refresh that outlived its window ends before the program's statics
    // go; the window closed its receiver's sockets, so it has ended or ends at once.
    ProgramInfoRefresh::WaitForAll();
}

void CLumaqMgmtApp::InitInstance()
{
    const ui::ProgramVersion version = ui::BuildVersion();
    ReleaseVersionMS = version.mostSignificant;
    ReleaseVersionLS = version.leastSignificant;

    window_ = std::make_unique<CLumaqMgmtDlg>(services_);
    QObject::connect(window_.get(), &CLumaqMgmtDlg::ended, qApp, [](int exitCode) { QCoreApplication::exit(exitCode); });
    QTimer::singleShot(0, window_.get(), &CLumaqMgmtDlg::Start);
}
