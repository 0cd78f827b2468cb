#include <QApplication>
#include <clocale>

#include "console/LumaqMgmt.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Numbers cross as text in the C locale whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    // The main window stays hidden while a receiver is chosen: closing a message box then must
    // not end the program; the main window's end does.
    QApplication::setQuitOnLastWindowClosed(false);

    // The language table (LanguageTable) and the fixed-key hand-over are globals of the libraries,
    // built during static initialisation: they are ready before the application and outlive it.
    CLumaqMgmtApp app;
    app.InitInstance();
    return QApplication::exec();
}
