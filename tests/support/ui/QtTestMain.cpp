#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "tests/support/ui/UiScripts.h"

namespace {

// The offscreen platform says so whenever a window is raised; everything else is shown.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv)
{
    // Widgets run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(QuietOffscreen);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    // No window waits for an operator: what a test did not script fails it and is answered at once,
    // and a modal window that bypasses the seams is closed within seconds.
    testsupport::UnscriptedWindows unscripted;
    testsupport::ModalWatchdog watchdog(std::chrono::seconds(2));
    return RUN_ALL_TESTS();
}
