#pragma once

#include <QDialog>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "console/download/CodeDownload.h"
#include "platform/ui/Busy.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ReceiverDevice;

// "Firmware Load": puts the receiver into its loader, sends it a firmware file and hands its
// sockets back. The download itself is download::CodeDownload; the dialog shows its texts and
// runs each of its steps on a worker thread, so that the window keeps painting:
// - the preparation starts when the dialog first shows; "Exit" (Escape, the close box) cancels
//   it and ends the download as soon as it has given up;
// - "CODE FILE" chooses the file, "Commit" sends it; a close asked for during a transfer waits
//   for its end, and a successful transfer of the older protocols ends the dialog with OK;
// - "Exit" sends the end message, pauses and reopens the receiver's sockets, then ends the dialog.
// The opener keeps every other user of the receiver (the status poll) off it while the dialog runs.
class CCodeDownloadDlg : public QDialog, private download::DownloadView {
    Q_OBJECT
public:
    static constexpr int kInfoText = 1217;
    static constexpr int kCodeFileButton = 1222;
    static constexpr int kFileText = 1219;
    static constexpr int kCommitButton = 1214;
    static constexpr int kExitButton = 2;
    static constexpr int kStatusText = 1218;

    explicit CCodeDownloadDlg(ReceiverDevice& device, download::DownloadConfig config = {}, QWidget* parent = nullptr);
    ~CCodeDownloadDlg() override;

    download::DownloadProtocol Protocol() const { return engine_->Protocol(); }
    // Whether the preparation, a transfer or the end is under way.
    bool Busy() const { return work_ != Work::None; }
    bool Preparing() const { return work_ == Work::Preparing; }

    // "Exit", Escape and the close box: the end of the download, then of the dialog.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Work { None, Preparing, Transferring, Ending };

    void OnInitDialog();
    void OnCodeFile();
    void OnCommit();
    void StartExit();
    void OnWorkFinished();
    void UpdateControls();

    // download::DownloadView, called on the worker thread: the texts are posted to the window.
    void StatusTextChanged(const std::string& text) override;
    void InfoTextChanged(const std::string& text) override;
    void ProgressChanged(size_t sent, size_t total) override;
    // Shows the message on the window's thread and returns once the operator has pressed OK.
    void ShowMessage(const std::string& text, const std::string& caption) override;

    ReceiverDevice& device_;
    std::unique_ptr<download::CodeDownload> engine_;
    std::string path_;

    ui::BesideWork worker_;
    Work work_ = Work::None;
    bool prepared_ = false;
    bool closeHeld_ = false;
    download::CommitResult commitResult_ = download::CommitResult::Failed;  // written by the worker
    std::optional<ui::WaitCursor> wait_;

    // A message box the worker waits for; abandoned_ lets it go when the window is destroyed.
    std::mutex messageMutex_;
    std::condition_variable messageDone_;
    int messagesShown_ = 0;
    bool abandoned_ = false;

    QLabel* infoText_;
    QLabel* statusText_;
    QLineEdit* fileText_;
    QPushButton* codeFileButton_;
    QPushButton* commitButton_;
    QPushButton* exitButton_;
};
