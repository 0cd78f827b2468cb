#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/download/DownloadConfig.h"
#include "console/download/DownloadMessages.h"
#include "console/download/DownloadSocket.h"

class ReceiverDevice;

namespace download {

// The three ways a receiver takes new firmware, by what its model supports.
enum class DownloadProtocol {
    BootloaderDownload,  // CODE_DOWNLOAD alone: reboot into the loader, which announces itself
    NetworkDownload,     // NETWORK_CODE_DOWNLOAD: a start message puts the receiver into its loader
    NetworkDownload2,    // NETWORK_CODE_DOWNLOAD_2: reboot, then packets on the receiver's command port
};
DownloadProtocol ProtocolFor(const ReceiverDevice& device);

// What the file dialog offers for the receiver: its filters (label and pattern, in order), the
// default extension and the initial name (both empty: none).
struct FileFilter {
    std::string label;
    std::string pattern;
};
struct FileChoice {
    std::vector<FileFilter> filters;
    std::string defaultExtension;
    std::string initialName;
};
FileChoice FileChoiceFor(const ReceiverDevice& device);

// What the download shows. Every call comes from the thread that runs the CodeDownload.
class DownloadView {
public:
    virtual ~DownloadView() = default;
    // The whole status line (preparation result; progress and result of the older protocols).
    virtual void StatusTextChanged(const std::string& text) = 0;
    // The whole information text (versions; progress and result of NetworkDownload2).
    virtual void InfoTextChanged(const std::string& text) = 0;
    // File bytes the receiver has taken so far, of total.
    virtual void ProgressChanged(size_t sent, size_t total) = 0;
    // A message with an OK button only and no icon; the download goes on once it returns.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

// The outcome of Commit.
enum class CommitResult {
    Failed,     // "Code download failed!" was shown; Commit may be tried again
    Rewritten,  // NetworkDownload2 succeeded; the download stays open until Exit
    Ended,      // an older protocol succeeded, ended and reopened the receiver: the download is over
};

// The firmware download of one receiver: it prepares the receiver (Initialise), sends a file
// (Commit) and hands the receiver back (Exit), keeping its texts and telling the view of every
// change. The receiver's command sockets are closed from the preparation (NetworkDownload,
// NetworkDownload2) until the end, which closes whatever is open and reopens them; the caller
// keeps every other user of the receiver off it meanwhile.
//
// The operations block for the time of their waits. One runs at a time, on one thread; Cancel
// alone may come from another thread.
class CodeDownload {
public:
    CodeDownload(ReceiverDevice& device, DownloadView& view, DownloadConfig config = {});

    DownloadProtocol Protocol() const { return protocol_; }

    // The preparation of the protocol, with its retries; its result is in the texts.
    void Initialise();
    // Sends the file. Failed and Rewritten leave the download open; Ended closes it.
    CommitResult Commit(const std::string& path);
    // Sends the end message, pauses and reopens the receiver's sockets; nothing once ended.
    void Exit();
    // Gives up the preparation (thread-safe): its pauses end at once and no further attempt, pass,
    // query or count of announcements starts; a wait under way ends with its receive time-out, and
    // a rebooted receiver's loader is still waited for, so that Exit can send it back. The
    // transfer and the end are not affected.
    void Cancel();
    bool Ended() const { return ended_; }

    const std::string& StatusText() const { return statusText_; }
    const std::string& InfoText() const { return infoText_; }

    // --- the protocol steps (Initialise, Commit and Exit run them) ------------------------------
    bool PrepareLegacy();
    bool PrepareNetwork();
    bool PrepareNetwork2();
    bool DownloadBin(const std::string& path);
    bool DownloadDsp(const std::string& path);
    void EndLegacy();
    void EndNetwork2();

    DownloadSocket& Socket() { return socket_; }
    // The command port NetworkDownload2 works on (the receiver's COMMAND_PORT); 0: none.
    uint16_t CommandPort() const { return commandPort_; }

private:
    void SetStatus(std::string text);
    void SetInfo(std::string text);
    // Opens the download socket on the local port: 0, or the system's error code, whose cause the
    // information text then shows (what failed, the port and the system's reason).
    int OpenSocket(uint16_t localPort, std::chrono::milliseconds receiveTimeout);
    void CountAnnouncements(int& arrived);
    bool IsOwnAnnouncement(const DatagramRecord& record) const;
    // Pauses; false, at once, when Cancel came (before or during the pause).
    bool PauseUnlessCancelled(std::chrono::milliseconds time);
    bool CancelRequested();
    void Finish();
    std::string CurrentText(int id) const;

    ReceiverDevice& device_;
    DownloadView& view_;
    DownloadConfig config_;
    DownloadProtocol protocol_;
    DownloadSocket socket_;
    uint16_t commandPort_ = 0;
    std::optional<BootloaderMac> receiverMac_;
    std::string statusText_;
    std::string infoText_;
    bool ended_ = false;
    bool localFailureShown_ = false;  // the information text holds the cause of a failed open

    std::mutex cancelMutex_;
    std::condition_variable cancelChanged_;
    bool cancelled_ = false;
};

}  // namespace download
