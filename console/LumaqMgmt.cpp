#include "console/LumaqMgmt.h"

#include "platform/ui/ProgramVersion.h"

uint32_t ReleaseVersionMS = 0;
uint32_t ReleaseVersionLS = 0;

bool CLumaqMgmtApp::InitInstance()
{
    const ui::ProgramVersion version = ui::BuildVersion();
    ReleaseVersionMS = version.mostSignificant;
    ReleaseVersionLS = version.leastSignificant;

    CLumaqMgmtDlg dialog(nullptr, services_);
    ui::RunModal(dialog);
    return false;
}
