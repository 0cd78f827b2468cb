/*
 * Shows a transmission's progress as a percentage label above 100 and below 0 alike, with a bar
 * held inside its range.
 */
#include "console/ProgressDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/TextFormat.h"
#include "platform/ui/Dialogs.h"

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Transmission Progress"));
    auto* layout = new QVBoxLayout(this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(ui::IdName(kProgressBar));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    text_ = new QLabel(QStringLiteral("0%"), this);
    text_->setObjectName(ui::IdName(kPercentText));
    layout->addWidget(text_, 0, Qt::AlignHCenter);
    ui::KeepTitleVisible(*this);
}

void CProgressDlg::SetPercentage(int percentage)
{
    text_->setText(QString::fromStdString(FormatText("%d%%", percentage)));
    // A bar leaves out a value past its range instead of stopping at its end.
    const int position = percentage < bar_->maximum() ? percentage + 1 : bar_->maximum();
    // For 50 the bar goes to 51, and for 99 or more to 100. The lower bound matters for negative
    // input: -5 gives -4, which is raised to 0, while the label still reads -5%.
    bar_->setValue(std::max(position, bar_->minimum()));
}
