#include "console/CodeDownloadDlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTextLayout>
#include <QtMath>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/ui/Dialogs.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/Messages.h"

namespace {

// The information text shows this many lines without growing (the NetworkDownload2 versions, the
// file being loaded and its result).
constexpr int kInfoLines = 9;
// The status line's longest progress: a file of the largest size in chunks, a dot each.
constexpr int kMostChunks = static_cast<int>((download::kFileLimit - 1) / download::kChunkSize + 1);

// A text of the download: plain text whose tabs stop every eight average character widths, as
// the download's texts are laid out for ("Receiver IP:  \t\t" and "Download status:  \t" reach
// the same column), wrapped at word boundaries or, for a long path, anywhere.
class DownloadText : public QLabel {
public:
    explicit DownloadText(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QTextLayout layout;
        return qCeil(Lay(layout, width - Margins())) + Margins();
    }
    QSize sizeHint() const override
    {
        QTextLayout layout;
        Lay(layout, QWIDGETSIZE_MAX);
        qreal width = 0;
        for (int i = 0; i < layout.lineCount(); ++i) width = std::max(width, layout.lineAt(i).naturalTextWidth());
        return {qCeil(width) + Margins(), heightForWidth(qCeil(width) + Margins())};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height() + Margins()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QTextLayout layout;
        const QRect area = contentsRect();
        Lay(layout, area.width());
        layout.draw(&painter, area.topLeft());
    }

private:
    int Margins() const { return 2 * frameWidth(); }

    // Lays the text out in lines of the width; answers its height.
    qreal Lay(QTextLayout& layout, qreal width) const
    {
        QString shown = text();
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(shown);
        layout.setFont(font());
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(8 * QFontMetricsF(font()).averageCharWidth());
        layout.setTextOption(option);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max<qreal>(width, 1));
            line.setPosition({0, height});
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
};

QLabel* TextControl(QWidget* parent, int id)
{
    auto* label = new DownloadText(parent);
    label->setObjectName(ui::IdName(id));
    return label;
}

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(ui::IdName(id));
    return button;
}

// The file dialog's request for the receiver: its filters, default extension and initial name.
ui::FileRequest FileRequestFor(const ReceiverDevice& device)
{
    const download::FileChoice choice = download::FileChoiceFor(device);
    ui::FileRequest request;
    for (const download::FileFilter& filter : choice.filters) request.filter += filter.label + "|" + filter.pattern + "|";
    request.filter += "|";
    // The file dialog wants the extension alone ("bin" of "*.bin").
    request.defaultExtension = choice.defaultExtension;
    if (const size_t point = request.defaultExtension.rfind('.'); point != std::string::npos)
        request.defaultExtension.erase(0, point + 1);
    request.initialName = choice.initialName;
    request.mustExist = true;
    return request;
}

}  // namespace

CCodeDownloadDlg::CCodeDownloadDlg(ReceiverDevice& device, download::DownloadConfig config, QWidget* parent)
    : QDialog(parent), device_(device),
      engine_(std::make_unique<download::CodeDownload>(device, static_cast<download::DownloadView&>(*this), config))
{
    setWindowTitle(QStringLiteral("Firmware Load"));
    auto* layout = new QVBoxLayout(this);

    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    infoText_ = TextControl(frame, kInfoText);
    const QFontMetrics metrics(infoText_->font());
    infoText_->setMinimumHeight(metrics.lineSpacing() * kInfoLines);
    grid->addWidget(infoText_, 0, 0, 1, 2);
    codeFileButton_ = Button(frame, kCodeFileButton, "CODE FILE");
    grid->addWidget(codeFileButton_, 1, 0);
    // Read-only, and scrolled to its end: a long path shows its file name.
    fileText_ = new QLineEdit(frame);
    fileText_->setObjectName(ui::IdName(kFileText));
    fileText_->setReadOnly(true);
    fileText_->setFocusPolicy(Qt::ClickFocus);
    grid->addWidget(fileText_, 1, 1);
    statusText_ = TextControl(frame, kStatusText);
    grid->addWidget(statusText_, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(frame);
    // Wide enough for the longest progress of dots without breaking it.
    frame->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("Loading ") + QString(kMostChunks, QLatin1Char('.'))) +
                           4 * grid->contentsMargins().left());

    auto* buttons = new QDialogButtonBox(this);
    commitButton_ = Button(buttons, kCommitButton, "Commit");
    buttons->addButton(commitButton_, QDialogButtonBox::ActionRole);
    exitButton_ = Button(buttons, kExitButton, "Exit");
    buttons->addButton(exitButton_, QDialogButtonBox::RejectRole);
    exitButton_->setDefault(true);
    layout->addWidget(buttons);
    ui::KeepTitleVisible(*this);

    connect(codeFileButton_, &QPushButton::clicked, this, &CCodeDownloadDlg::OnCodeFile);
    connect(commitButton_, &QPushButton::clicked, this, &CCodeDownloadDlg::OnCommit);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCodeDownloadDlg::reject);
    connect(&worker_, &ui::BesideWork::finished, this, &CCodeDownloadDlg::OnWorkFinished);
    UpdateControls();
}

CCodeDownloadDlg::~CCodeDownloadDlg()
{
    if (!Busy()) return;
    // Only an opener that gave up on the run gets here: the worker is let go of any message it
    // waits for and of the preparation, and is waited for, as it uses the receiver and this view.
    {
        std::lock_guard lock(messageMutex_);
        abandoned_ = true;
    }
    messageDone_.notify_all();
    engine_->Cancel();
    worker_.Wait();
}

void CCodeDownloadDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!prepared_) OnInitDialog();
}

void CCodeDownloadDlg::OnInitDialog()
{
    prepared_ = true;
    work_ = Work::Preparing;
    // Busy, yet "Exit" still answers: it cancels the preparation.
    setCursor(Qt::BusyCursor);
    UpdateControls();
    worker_.Start([engine = engine_.get()] { engine->Initialise(); });
}

void CCodeDownloadDlg::OnCodeFile()
{
    const std::optional<std::string> path = ui::PickFile(this, FileRequestFor(device_));
    if (!path) return;
    path_ = *path;
    fileText_->setText(QString::fromStdString(path_));
    fileText_->setToolTip(fileText_->text());
    fileText_->end(false);
    UpdateControls();
}

void CCodeDownloadDlg::OnCommit()
{
    if (Busy() || path_.empty()) return;
    work_ = Work::Transferring;
    wait_.emplace();
    UpdateControls();
    worker_.Start([this, engine = engine_.get(), path = path_] { commitResult_ = engine->Commit(path); });
}

void CCodeDownloadDlg::StartExit()
{
    work_ = Work::Ending;
    wait_.emplace();
    UpdateControls();
    worker_.Start([engine = engine_.get()] { engine->Exit(); });
}

void CCodeDownloadDlg::reject()
{
    switch (work_) {
    case Work::None:
        if (engine_->Ended())
            QDialog::reject();
        else
            StartExit();
        return;
    case Work::Preparing:
        closeHeld_ = true;
        engine_->Cancel();
        UpdateControls();
        return;
    case Work::Transferring:
        // A transfer is not broken off: the close follows its end.
        closeHeld_ = true;
        UpdateControls();
        return;
    case Work::Ending: return;
    }
}

void CCodeDownloadDlg::OnWorkFinished()
{
    const Work finished = std::exchange(work_, Work::None);
    wait_.reset();
    unsetCursor();
    if (const std::exception_ptr failure = worker_.TakeFailure()) {
        // Work that broke off ends as a failed one, with its cause in the information text.
        if (finished == Work::Transferring) commitResult_ = download::CommitResult::Failed;
        infoText_->setText(QString::fromStdString(ui::FailureText(failure)));
    }
    if (finished == Work::Ending) {
        QDialog::reject();
        return;
    }
    if (finished == Work::Transferring && commitResult_ == download::CommitResult::Ended) {
        // The older protocols end and reopen the receiver themselves after a successful transfer.
        QDialog::accept();
        return;
    }
    if (std::exchange(closeHeld_, false)) {
        StartExit();
        return;
    }
    UpdateControls();
}

void CCodeDownloadDlg::UpdateControls()
{
    const bool closing = closeHeld_ || work_ == Work::Ending;
    // A file may be chosen while the receiver is prepared; it is sent once the preparation is over.
    codeFileButton_->setEnabled(!closing && work_ != Work::Transferring);
    commitButton_->setEnabled(work_ == Work::None && !closing && !path_.empty());
    exitButton_->setEnabled(!closing && work_ != Work::Transferring);
}

// --- the download's view, on the worker thread ------------------------------------------------

void CCodeDownloadDlg::StatusTextChanged(const std::string& text)
{
    worker_.Post([this, shown = QString::fromStdString(text)] { statusText_->setText(shown); });
}

void CCodeDownloadDlg::InfoTextChanged(const std::string& text)
{
    worker_.Post([this, shown = QString::fromStdString(text)] { infoText_->setText(shown); });
}

// The progress shows as the dots of the status line.
void CCodeDownloadDlg::ProgressChanged(size_t, size_t) {}

void CCodeDownloadDlg::ShowMessage(const std::string& text, const std::string& caption)
{
    std::unique_lock lock(messageMutex_);
    const int before = messagesShown_;
    worker_.Post([this, text, caption] {
        ui::ShowMessage(this, text, caption);
        {
            std::lock_guard shown(messageMutex_);
            ++messagesShown_;
        }
        messageDone_.notify_all();
    });
    messageDone_.wait(lock, [&] { return messagesShown_ != before || abandoned_; });
}
