// The "Transmission Progress" dialog's percentage.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "console/ProgressDlg.h"
#include "platform/ui/Dialogs.h"

namespace {

// The text shows the percentage; the bar stands one step past it, and at its end from 99 on.
TEST(ProgressDialog, ShowsThePercentageWithTheBarOneStepAheadButNeverPastItsEnd)
{
    CProgressDlg dialog;
    auto* bar = dialog.findChild<QProgressBar*>(ui::IdName(CProgressDlg::kProgressBar));
    auto* text = dialog.findChild<QLabel*>(ui::IdName(CProgressDlg::kPercentText));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Transmission Progress");
    EXPECT_EQ(text->text().toStdString(), "0%");
    EXPECT_EQ(std::make_pair(bar->minimum(), bar->maximum()), std::make_pair(0, 100));
    EXPECT_EQ(bar->value(), 0);

    struct Step {
        int percentage;
        const char* text;
        int bar;
    };
    for (const Step step : {Step{0, "0%", 1}, Step{50, "50%", 51}, Step{100, "100%", 100}}) {
        dialog.SetPercentage(step.percentage);
        EXPECT_EQ(text->text().toStdString(), step.text) << step.percentage;
        EXPECT_EQ(bar->value(), step.bar) << step.percentage;
    }
}

}  // namespace
