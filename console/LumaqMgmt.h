#pragma once

#include <cstdint>

#include "console/LumaqMgmtDlg.h"

// The program's version: major and minor in the high and low 16 bits of ReleaseVersionMS,
// patch and tweak in those of ReleaseVersionLS. Filled at start-up.
extern uint32_t ReleaseVersionMS;
extern uint32_t ReleaseVersionLS;

// The application: runs the main window modally; the program ends when it closes.
class CLumaqMgmtApp {
public:
    explicit CLumaqMgmtApp(ConsoleServices services = {}) : services_(std::move(services)) {}
    // Always false: there is no message loop after the main window.
    bool InitInstance();

private:
    ConsoleServices services_;
};
