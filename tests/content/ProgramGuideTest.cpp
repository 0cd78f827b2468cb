// The program guide list: one fetch per opening of the sheet, none while the whole stream is
// forwarded, a failed fetch tried again, and what a row shows.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "content/VProgramGuide.h"
#include "content/VProgramTree.h"
#include "tests/content/ContentRig.h"

namespace testsupport {
namespace {

// Members are built in the order written and destroyed in reverse, so log must precede the
// receiver made from it, and list and loaded must precede guide, which is given their addresses.
class ProgramGuide : public ::testing::Test {
protected:
    std::shared_ptr<ReceiverLog> log = std::make_shared<ReceiverLog>();
    std::unique_ptr<ScriptedReceiver> receiver = MakeContentReceiver(log);
    QTreeWidget list;
    bool loaded = false;
    VProgramGuide guide{&list, &loaded};
};

TEST_F(ProgramGuide, FetchesOncePerOpening)
{
    // The first Fill fetches and the second reuses that result, so the count stays at 1; Refresh
    // fetches again even though the list is already loaded.
    EXPECT_TRUE(guide.Fill(*receiver));
    EXPECT_TRUE(guide.Fill(*receiver));
    EXPECT_EQ(log->Count("guide"), 1);
    EXPECT_TRUE(guide.Refresh(*receiver));
    EXPECT_EQ(log->Count("guide"), 2);

    // A row is reported before forwarding is switched on, so the empty list below comes from the
    // flag and not from a lack of programs.
    ReportGuideRow(*receiver, 0, "5", "News", "1");
    receiver->SetCurrentParam(FORWARD_ALL_FLAG, "1");
    EXPECT_FALSE(guide.Fill(*receiver));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(log->Count("guide"), 2) << "not asked while the whole stream is forwarded";

    // The count goes from 2 to 3 with the failed fetch and to 4 with the retry, which works
    // because failure leaves loaded false.
    receiver->SetCurrentParam(FORWARD_ALL_FLAG, "0");
    receiver->guideAnswer = false;
    EXPECT_FALSE(guide.Fill(*receiver));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(list.topLevelItemCount(), 0);
    receiver->guideAnswer = true;
    EXPECT_TRUE(guide.Fill(*receiver));
    EXPECT_EQ(log->Count("guide"), 4) << "a failed fetch is tried again";
    EXPECT_EQ(list.topLevelItemCount(), 1);
}

TEST_F(ProgramGuide, ListsTheNumberedRowsWithTheirRows)
{
    // Rows numbered 0 are left out, so four reported rows give two items.
    ReportGuideRow(*receiver, 0, "0", "", "");
    ReportGuideRow(*receiver, 1, "40000", "Prov - News", "1");
    ReportGuideRow(*receiver, 2, "0", "", "");
    ReportGuideRow(*receiver, 3, "6", "Prov - Data (CA)", "12");
    guide.Fill(*receiver);
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.headerItem()->text(0), "Prog ID");
    EXPECT_EQ(list.headerItem()->text(1), "Program Name");
    EXPECT_EQ(list.headerItem()->text(2), "Program Type");
    EXPECT_EQ(list.columnWidth(1), 190);
    EXPECT_GE(list.columnWidth(0), list.fontMetrics().horizontalAdvance(QStringLiteral("65535 (0xffff)")))
        << "no number is cut short";
    const QTreeWidgetItem* news = list.topLevelItem(0);
    const QTreeWidgetItem* data = list.topLevelItem(1);
    // 40000 is above 32767, so a signed 16-bit conversion would show it as negative.
    EXPECT_EQ(news->text(0), "40000 (0x9c40)");
    EXPECT_EQ(news->text(1), "Prov - News");
    // The result is the receiver's row, not the position in the list: the second item came from
    // row 3.
    EXPECT_EQ(VProgramGuide::GuideRowOf(news), 1);
    EXPECT_EQ(VProgramGuide::GuideRowOf(data), 3);
    EXPECT_EQ(VProgramGuide::GuideRowOf(nullptr), -1);
    EXPECT_EQ(news->background(1).color(), StatusColour(ProgramStatus::Clear));
    EXPECT_EQ(data->background(2).color(), StatusColour(ProgramStatus::Scrambled));
    EXPECT_EQ(data->foreground(0).color(), QColor(Qt::black));
    EXPECT_EQ(list.palette().color(QPalette::HighlightedText), QColor(Qt::black));
}

}  // namespace
}  // namespace testsupport
