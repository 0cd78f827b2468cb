// The parts of the ui kit that the scripted seams stand in for elsewhere: the real dialog run,
// the file filter form, the address control, the windows' least sizes; and the rule for windows
// nobody scripted.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console/CodeDownloadDlg.h"
#include "console/PasswordEntryDlg.h"
#include "content/FixedKeyDlg.h"
#include "content/KeyManagementDialog.h"
#include "content/MPEConfigDlg.h"
#include "content/MPEPIDPage.h"
#include "content/MPEProgramPage.h"
#include "content/PATCfgDialog2.h"
#include "content/PIDConfigDlg.h"
#include "content/ProgramConfigDialog.h"
#include "content/ProgramConfigPages.h"
#include "content/VIDConfigDlg.h"
#include "core/ReceiverModel.h"
#include "platform/net/UdpSocket.h"
#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/IpAddressEdit.h"
#include "platform/ui/Messages.h"
#include "tests/support/ScriptedReceiver.h"
#include "tests/support/ui/UiScripts.h"

namespace {

// The program's runner: the dialog's own event loop (the test programs' main installs another).
struct ExecRunner : ui::DialogRunner {
    int Run(QDialog& dialog) override { return dialog.exec(); }
};

// The program's run of a dialog shows the normal cursor while it runs and gives the wait cursor
// back afterwards.
TEST(UiKit, DialogRunEndsWithTheDialogAndSuspendsTheWaitCursor)
{
    ExecRunner runner;
    ui::ScopedDialogRunner program(runner);
    ui::WaitCursor wait;
    QDialog dialog;
    bool normalCursor = false;
    QTimer::singleShot(20, &dialog, [&] {
        normalCursor = QApplication::overrideCursor() == nullptr;
        dialog.accept();
    });
    EXPECT_EQ(ui::Exec(dialog), QDialog::Accepted);
    EXPECT_TRUE(normalCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(dialog.isVisible());
}

// Beneath every script, a window that nobody scripted fails the test with its caption and text
// and is answered at once as Escape answers it; a modal window run past the seams is closed
// within seconds. Either way the test goes on instead of waiting for an operator.
TEST(UiKit, UnscriptedWindowsFailTheTestAndAreAnswered)
{
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* failure;
        std::string (*open)();  // opens the window; answers how it was answered
        const char* answer;
    };
    static const Case cases[] = {
        {"unexpected message box \"Caption\": Some text.",
         [] {
             ui::ShowMessage(nullptr, "Some text.", "Caption");
             return std::string("OK");
         },
         "OK"},
        {"unexpected message box \"Question\": Go on?",
         [] { return std::string(ui::AskYesNo(nullptr, "Go on?", "Question") ? "Yes" : "No"); }, "No"},
        {"unexpected dialog \"Settings\"",
         [] {
             QDialog dialog;
             dialog.setWindowTitle(QStringLiteral("Settings"));
             const int result = ui::Exec(dialog);
             return std::string(result == QDialog::Rejected && !dialog.isVisible() ? "rejected" : "other");
         },
         "rejected"},
        {"unexpected file dialog (save, filter \"Configuration Files (*.xml)|*.xml||\")",
         [] {
             ui::FileRequest request;
             request.save = true;
             request.filter = "Configuration Files (*.xml)|*.xml||";
             return std::string(ui::PickFile(nullptr, request) ? "a file" : "cancelled");
         },
         "cancelled"},
        {"ran past the ui kit's seams: \"Past the seams\": Nobody answers this.",
         [] {
             QMessageBox box;
             box.setWindowTitle(QStringLiteral("Past the seams"));
             box.setText(QStringLiteral("Nobody answers this."));
             box.exec();
             return std::string(box.isVisible() ? "open" : "closed");
         },
         "closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        std::string answer;
        const Clock::time_point start = Clock::now();
        EXPECT_NONFATAL_FAILURE(answer = c.open(), c.failure);
        EXPECT_EQ(answer, c.answer);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
}

// Every dialog that keeps its title visible opens at least at its layout's minimum size and wide
// enough for its title, and the operator cannot make it smaller than either.
TEST(UiKit, TitledDialogsKeepTheirLayoutsMinimum)
{
    const std::unique_ptr<testsupport::ScriptedReceiver> receiver = testsupport::MakeReceiver(
        R_K500V, "127.0.0.1", "02-51-73-00-00-01", std::make_shared<testsupport::ReceiverLog>());
    bool keysChanged = false;
    using Make = std::function<std::unique_ptr<QDialog>()>;
    const std::pair<const char*, Make> cases[] = {
        {"password", [] { return std::make_unique<CPasswordEntryDlg>(); }},
        {"firmware", [&] { return std::make_unique<CCodeDownloadDlg>(*receiver); }},
        {"content sheet",
         [&] {
             auto sheet = std::make_unique<ProgramConfigPages>(QStringLiteral("Content Configuration"), receiver.get(),
                                                               nullptr, 0);
             sheet->AddPage(new MPEProgramPage(sheet.get()));
             sheet->AddPage(new MPEPIDPage(sheet.get()));
             return sheet;
         }},
        {"program table", [] { return std::make_unique<CProgramConfigDialog>(); }},
        {"video wizard", [] { return std::make_unique<CVIDConfigDlg>(); }},
        {"PAT", [] { return std::make_unique<CPATCfgDialog2>(); }},
        {"PID editor", [] { return std::make_unique<CPIDConfigDlg>(); }},
        {"IP data", [] { return std::make_unique<CMPEConfigDlg>(); }},
        {"fixed key", [] { return std::make_unique<CFixedKeyDlg>(); }},
        {"keys", [&] { return std::make_unique<CKeyManagementDialog>(nullptr, receiver.get(), &keysChanged); }},
    };
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QDialog> dialog = make();
        const int title = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle());
        dialog->show();
        QCoreApplication::processEvents();
        testsupport::ExpectAtLeastLayoutMinimum(*dialog);
        EXPECT_GT(dialog->width(), title);
        dialog->resize(1, 1);
        testsupport::ExpectAtLeastLayoutMinimum(*dialog);
        EXPECT_GT(dialog->width(), title);
        dialog->hide();
    }
}

// The window follows its layout's minimum as controls appear and go after it opened, and never
// goes below its title's width.
TEST(UiKit, TitleKeptVisibleFollowsTheLayout)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("A title longer than what the dialog holds"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("OK"), &dialog));
    auto* wide = new QLabel(QString(200, QLatin1Char('W')), &dialog);
    wide->hide();
    layout->addWidget(wide);
    ui::KeepTitleVisible(dialog);
    dialog.show();
    QCoreApplication::processEvents();
    const int titleWidth = dialog.minimumWidth();
    EXPECT_GE(titleWidth, dialog.minimumSizeHint().width());

    wide->show();
    QCoreApplication::processEvents();
    EXPECT_GE(dialog.minimumWidth(), wide->sizeHint().width());
    testsupport::ExpectAtLeastLayoutMinimum(dialog);
    wide->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.minimumWidth(), titleWidth);
}

// "*.*" would hide the files whose names have no point: every file is "*".
TEST(UiKit, FileFilterInQtForm)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Lumaq Receiver Configuration Files (*.xml)|*.xml|All Files (*.*)|*.*||",
         "Lumaq Receiver Configuration Files (*.xml);;All Files (*)"},
        {"Cipher Saber Key Files (*.csk)|*.csk||", "Cipher Saber Key Files (*.csk)"},
        {"Pictures|*.png;*.bmp||", "Pictures (*.png *.bmp)"},
    };
    for (const auto& [filter, qt] : cases) EXPECT_EQ(ui::QtFilter(filter).toStdString(), qt) << filter;
}

TEST(UiKit, AddressControlReadsBlankFieldsAsZero)
{
    ui::IpAddressEdit address;
    std::array<uint8_t, 4> bytes{};
    EXPECT_EQ(address.GetAddress(bytes), 0);
    EXPECT_TRUE(address.IsBlank());
    address.Field(1)->setText(QStringLiteral("168"));
    address.Field(3)->setText(QStringLiteral("7"));
    EXPECT_EQ(address.GetAddress(bytes), 2);
    EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0, 168, 0, 7}));
    address.SetAddress(0xc0a80107u);
    EXPECT_EQ(address.Address(), 0xc0a80107u);
    EXPECT_EQ(address.Field(0)->text().toStdString(), "192");
}

// Keys typed into the control as an operator types them: each goes to the field that has the
// focus. Three digits move on to the next field; a point right after that move stays; a point
// after fewer digits moves on; a whole address typed or pasted into one field fills all four.
TEST(UiKit, AddressControlTakesTypedAndPastedAddresses)
{
    struct Case {
        const char* typed;  // "^V" pastes the clipboard
        const char* clipboard;
        const char* address;
    };
    const Case cases[] = {
        {"192.168.1.20", nullptr, "192.168.1.20"},
        {"192168.1.20", nullptr, "192.168.1.20"},
        {"127.0.0.5", nullptr, "127.0.0.5"},
        {"10.0.0.1", nullptr, "10.0.0.1"},
        {"1.2.3.4", nullptr, "1.2.3.4"},
        {"0127.0.0.11", nullptr, "127.0.0.11"},
        {"1.2.2224", nullptr, "1.2.222.4"},
        {"300.1.2.3", nullptr, "30.1.2.3"},
        {"1x0.1.2.3", nullptr, "10.1.2.3"},
        {"^V", "192.168.1.20", "192.168.1.20"},
        {"^V", " 10.0.0.1\n", "10.0.0.1"},
        {"^V", "10.0.0", "0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + std::string(" ") + (c.clipboard ? c.clipboard : ""));
        ui::IpAddressEdit address;
        address.show();
        address.SetFocusToAddress();
        if (c.clipboard) QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        for (const char* key = c.typed; *key; ++key) {
            QWidget* field = address.focusWidget();
            ASSERT_NE(field, nullptr);
            if (key[0] == '^' && key[1] == 'V') {
                QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                ++key;
            } else {
                QTest::keyClick(field, *key);
            }
        }
        EXPECT_EQ(net::FormatIPv4(address.Address()), c.address);
    }
}

// The operator clicks a field of a control that shows an address and types: the click selects the
// field's text, so what is typed replaces it, and a field that shows 0 takes 239 whole instead of
// keeping "023" and passing the 9 on. A digit typed over a lone 0 replaces it wherever the cursor
// stands ('<' is the Home key); no field keeps a leading zero, and only the three digits a field
// shows move on: a 0 that the next digit replaced is not one of them.
TEST(UiKit, AddressControlFieldsClickedAndTypedInto)
{
    struct Case {
        const char* start;  // "" for a blank control
        int field;          // the field clicked
        const char* typed;
        const char* fields;  // the four fields' texts afterwards
    };
    const Case cases[] = {
        {"0.0.0.0", 0, "239.1.2.3", "239.1.2.3"},
        {"0.0.0.0", 0, "239.8.8.8", "239.8.8.8"},
        {"0.0.0.0", 0, "0239.1.2.3", "239.1.2.3"},
        {"0.0.0.0", 3, "7", "0.0.0.7"},
        {"192.168.1.20", 2, "5", "192.168.5.20"},
        {"192.168.1.20", 1, "10.7", "192.10.7.20"},
        {"10.0.0.1", 1, "023.5", "10.23.5.1"},
        {"", 0, "001.2.3.4", "1.2.3.4"},
        {"10.0.0.1", 1, "<5", "10.5.0.1"},
        {"10.25.0.1", 1, "<01", "10.125.0.1"},
    };
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* elsewhere = new QLineEdit(&window);
    auto* address = new ui::IpAddressEdit(&window);
    layout->addWidget(elsewhere);
    layout->addWidget(address);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " field " + std::to_string(c.field) + " " + c.typed);
        elsewhere->setFocus();
        if (*c.start)
            address->SetAddress(net::ParseIPv4(c.start).value());
        else
            address->Clear();
        testsupport::OperatorClick(address->Field(c.field));
        ASSERT_TRUE(address->Field(c.field)->hasFocus());
        for (const char* key = c.typed; *key; ++key) {
            QWidget* field = QApplication::focusWidget();
            ASSERT_NE(field, nullptr);
            if (*key == '<')
                QTest::keyClick(field, Qt::Key_Home);
            else
                QTest::keyClick(field, *key);
        }
        QStringList texts;
        for (int i = 0; i < 4; ++i) texts << address->Field(i)->text();
        EXPECT_EQ(texts.join(QLatin1Char('.')).toStdString(), c.fields);
    }
}

// Taking the control down moves the focus out of an edited field: that is no change the
// operator made, and the control, half destroyed, reports nothing.
// A field left while work runs beside the event loop (its window lost the activation meanwhile)
// reports once the work has ended: what the report stages never meets the work's exchange.
TEST(UiKit, AddressControlLeftDuringWorkReportsAfterIt)
{
    QWidget window;
    auto* address = new ui::IpAddressEdit(&window);
    int changes = 0;
    int changesDuringWork = -1;
    QObject::connect(address, &ui::IpAddressEdit::fieldChanged, [&changes] { ++changes; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    address->Field(0)->setFocus();
    QTest::keyClick(address->Field(0), '7');
    const int subject = 0;
    std::atomic<bool> left{false};
    QTimer::singleShot(10, &window, [&] {
        address->Field(0)->clearFocus();
        changesDuringWork = changes;
        left = true;
    });
    ui::RunBeside(&subject, [&left] {
        for (int i = 0; i < 500 && !left; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    ASSERT_TRUE(left);
    EXPECT_EQ(changesDuringWork, 0) << "the field reported while the work ran";
    ASSERT_TRUE(testsupport::WaitFor([&changes] { return changes == 1; })) << "the report was lost";
}

TEST(UiKit, AddressControlReportsNothingWhileItIsDestroyed)
{
    QWidget window;
    auto* address = new ui::IpAddressEdit(&window);
    int changes = 0;
    QObject::connect(address, &ui::IpAddressEdit::fieldChanged, [&changes] { ++changes; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    address->Field(0)->setFocus();
    ASSERT_TRUE(address->Field(0)->hasFocus());
    QTest::keyClick(address->Field(0), '7');
    ASSERT_EQ(address->Field(0)->text().toStdString(), "7");
    delete address;
    EXPECT_EQ(changes, 0);
}

}  // namespace
