// The parts of the ui kit that the scripted seams stand in for elsewhere: the real dialog run,
// the file filter form and the address control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <array>

#include "platform/ui/Busy.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/IpAddressEdit.h"

namespace {

// The program's run of a dialog shows the normal cursor while it runs and gives the wait cursor
// back afterwards.
TEST(UiKit, DialogRunEndsWithTheDialogAndSuspendsTheWaitCursor)
{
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

TEST(UiKit, FileFilterInQtForm)
{
    EXPECT_EQ(ui::QtFilter("Lumaq Receiver Configuration Files (*.xml)|*.xml|All Files (*.*)|*.*||").toStdString(),
              "Lumaq Receiver Configuration Files (*.xml);;All Files (*.*)");
    EXPECT_EQ(ui::QtFilter("Cipher Saber Key Files (*.csk)|*.csk||").toStdString(), "Cipher Saber Key Files (*.csk)");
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

}  // namespace
