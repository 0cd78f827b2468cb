#pragma once

#include <cstdint>
#include <memory>

#include "console/LumaqMgmtDlg.h"

// The program's version: major and minor in the high and low 16 bits of ReleaseVersionMS,
// patch and tweak in those of ReleaseVersionLS. Filled at start-up.
extern uint32_t ReleaseVersionMS;
extern uint32_t ReleaseVersionLS;

// The application: the main window and the program's version. main() then runs the event loop
// (QApplication::exec()), which ends with the main window's exit code. Services left empty are
// the program's own; the firmware download is CCodeDownloadDlg. Its end waits for the program
// information refreshes that outlived the window (they end at once: the receiver is closed).
class CLumaqMgmtApp {
public:
    explicit CLumaqMgmtApp(ConsoleServices services = {});
    ~CLumaqMgmtApp();

    // Sets the version and makes the main window, whose start-up runs as soon as the event loop
    // does; when the window ends, the application quits with its exit code.
    void InitInstance();
    CLumaqMgmtDlg* MainWindow() const { return window_.get(); }

private:
    ConsoleServices services_;
    std::unique_ptr<CLumaqMgmtDlg> window_;
};
