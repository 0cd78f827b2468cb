/*
 * Drives a firmware download to a receiver over UDP, using one of three protocols picked from the
 * parameters the device has. Initialise prepares the receiver, by reboot or start command, until
 * its loader answers; Commit sends a file piece by piece, waiting for a reply to each piece before
 * the next; Exit sends the end message and reopens the device. The socket, the status and
 * information texts and the ended flag are shared by these stages. Two protocols end within a
 * successful Commit, while the third stays open for further files until Exit. Cancel can come from
 * another thread and shortens the preparation.
 */
#include "console/download/CodeDownload.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include "core/CommandAuth.h"
#include "core/ProtocolSettings.h"
#include "core/ReceiverDevice.h"

namespace download {
namespace {

constexpr const char* kUnableText = "Unable to ready this receiver for code-download!";
constexpr const char* kReadyText = "Device is ready for code download.";
constexpr const char* kNotFoundText = "Receiver not found.";
constexpr const char* kNoFileText = "You must select a file (use the 'CODE FILE' button).";
constexpr const char* kRewrittenText = "Receiver firmware has been re-written.";
constexpr const char* kFailedText = "Code download failed!";

constexpr int kNetworkAttempts = 2;     // PrepareNetwork, retryPause apart
constexpr int kLegacyPasses = 2;        // PrepareLegacy and the count of announcements, retryPause apart
constexpr int kQueryTries = 6;          // BootloaderQuery, and DownloadInfoRequest per pass
constexpr int kAnnouncementTries = 2;   // waits for the first announcement
constexpr int kMostAnnouncementsCounted = 6;
constexpr int kMostAnnouncementsMissed = 3;
constexpr int kEnoughAnnouncements = 5;  // counted in a pass: the preparation is over

// unique_ptr does not call its deleter for a null pointer, so a failed fopen needs no special case
// here.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, which must be shorter than kFileLimit; nothing when it is not, cannot be read
// or is empty (an empty file would be "sent" in no chunk at all): FirmwareImage.
std::optional<Bytes> ReadWhole(std::FILE* file)
{
    Bytes contents(kFileLimit);
    const size_t read = std::fread(contents.data(), 1, contents.size(), file);
    // Reaching the end of the file proves that it fitted. A file of exactly kFileLimit bytes fills
    // the buffer without setting the end flag and is refused, as the limit is exclusive.
    if (std::ferror(file) || !std::feof(file)) return std::nullopt;
    contents.resize(read);
    if (!FirmwareImage(contents)) return std::nullopt;
    return contents;
}

std::string CannotCreateSocket(int error)
{
    char text[64];
    std::snprintf(text, sizeof text, "Cannot Create Socket = %d\n", error);
    return text;
}

// Why the download's own socket could not be opened, for the information text: the local port (and
// the local address, when one was chosen) and the system's reason.
std::string LocalSocketFailure(uint32_t bindAddress, uint16_t port, int error)
{
    std::string where = "local UDP port " + std::to_string(port);
    if (bindAddress != net::kAnyAddress) where += " on " + net::FormatIPv4(bindAddress);
    return "Could not open " + where + ": " + std::system_category().message(error) + "\n";
}

// A receiver address the download may talk to: four numbers, neither every address nor the broadcast.
std::optional<uint32_t> ReceiverAddress(const std::string& text)
{
    const std::optional<uint32_t> address = net::ParseIPv4(text);
    if (!address || *address == net::kAnyAddress || *address == net::kBroadcastAddress) return std::nullopt;
    return address;
}

// A port number 1-65535 in decimal; nothing for any other text.
std::optional<uint16_t> PortNumber(const std::string& text)
{
    unsigned value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The value is parsed wider than 16 bits so that "65536" is seen as too large instead of
    // wrapping to 0. Text such as "80x" fails because the end is not reached.
    if (text.empty() || fault != std::errc() || end != text.data() + text.size() || value == 0 || value > 0xffff)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

uint16_t NextSession()
{
    // The generator is shared by downloads in the whole process and is not safe for concurrent
    // use, hence the lock around the draw.
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    return static_cast<uint16_t>(generator() & 0xffff);
}

DatagramRecord RecordOf(std::span<const uint8_t> bytes, uint16_t port)
{
    DatagramRecord record;
    record.port = port;
    // The length is capped at the record's fixed buffer, so longer input is cut to fit and the
    // copy cannot run past it.
    record.length = static_cast<int>(std::min(bytes.size(), record.data.size()));
    std::copy_n(bytes.begin(), record.length, record.data.begin());
    return record;
}

}  // namespace

// The order of the tests is a priority: a device with both network parameters uses
// NetworkDownload. The result is fixed at construction and steers preparation, transfer and ending
// alike.
DownloadProtocol ProtocolFor(const ReceiverDevice& device)
{
    if (device.HasParam(NETWORK_CODE_DOWNLOAD)) return DownloadProtocol::NetworkDownload;
    if (device.HasParam(NETWORK_CODE_DOWNLOAD_2)) return DownloadProtocol::NetworkDownload2;
    return DownloadProtocol::BootloaderDownload;
}

FileChoice FileChoiceFor(const ReceiverDevice& device)
{
    const FileFilter all{"All Files (*.*)", "*.*"};
    if (ProtocolFor(device) != DownloadProtocol::NetworkDownload2)
        return {{{"Lumaq Firmware Files (*.bin)", "*.bin"}, all}, "*.bin", "*.bin"};
    // Both kinds of file go through DownloadDsp, which sends the contents without looking at the
    // extension.
    if (device.HasParam(CAM_CODE_DOWNLOAD))
        return {{{"DSP Firmware Files (*.dsp)", "*.dsp"}, {"CAM Firmware Files (*.cam)", "*.cam"}, all}, "", ""};
    return {{{"Lumaq Firmware Files (*.dsp)", "*.dsp"}, all}, "*.dsp", "*.dsp"};
}

CodeDownload::CodeDownload(ReceiverDevice& device, DownloadView& view, DownloadConfig config)
    : device_(device), view_(view), config_(config), protocol_(ProtocolFor(device)),
      socket_(config.broadcastAddress)
{
    CommandAuthContext parsed;
    // If the MAC text cannot be parsed, receiverMac_ stays empty. IsOwnAnnouncement then matches
    // nothing, so the bootloader preparation cannot succeed.
    if (SetContextMac(parsed, CurrentText(RECEIVER_MAC))) receiverMac_ = parsed.mac;
}

std::string CodeDownload::CurrentText(int id) const
{
    // The lock covers both the validity test and the copying of the text; the caller gets its own
    // string and holds no lock.
    auto lock = device_.LockValues();
    const ParamValue* value = device_.GetParam(id, false);
    return value->IsValid() ? value->Text() : std::string();
}

void CodeDownload::SetStatus(std::string text)
{
    // The text is kept as well as shown, because DownloadBin extends it with each reply. infoText_
    // serves DownloadDsp the same way.
    statusText_ = std::move(text);
    view_.StatusTextChanged(statusText_);
}

void CodeDownload::SetInfo(std::string text)
{
    infoText_ = std::move(text);
    view_.InfoTextChanged(infoText_);
}

void CodeDownload::Cancel()
{
    {
        std::lock_guard lock(cancelMutex_);
        // Set under the mutex so that a thread about to wait in PauseUnlessCancelled cannot miss
        // the notification. Nothing here clears it again, so later pauses end at once. The
        // transfer loops do not look at it.
        cancelled_ = true;
    }
    cancelChanged_.notify_all();
}

bool CodeDownload::CancelRequested()
{
    std::lock_guard lock(cancelMutex_);
    return cancelled_;
}

// Gives 0 on success and the system's error number otherwise, which callers put into the status
// text.
int CodeDownload::OpenSocket(uint16_t localPort, std::chrono::milliseconds receiveTimeout)
{
    const int error = socket_.OpenDownloadSocket(config_.bindAddress, localPort, receiveTimeout);
    if (error != 0) {
        SetInfo(LocalSocketFailure(config_.bindAddress, localPort, error));
        // Remembers that the information text holds a socket error. The exchange below reads and
        // clears this mark in one step, so a later success removes that error but leaves other
        // information alone.
        localFailureShown_ = true;
    } else if (std::exchange(localFailureShown_, false)) {
        SetInfo("");  // an earlier attempt's cause no longer holds
    }
    return error;
}

bool CodeDownload::PauseUnlessCancelled(std::chrono::milliseconds time)
{
    std::unique_lock lock(cancelMutex_);
    // wait_for returns the predicate's final value, true when cancelled. Negated, true means that
    // the full time passed and the caller may go on.
    return !cancelChanged_.wait_for(lock, time, [this] { return cancelled_; });
}

// --- preparation ------------------------------------------------------------------------------

void CodeDownload::Initialise()
{
    switch (protocol_) {
    case DownloadProtocol::NetworkDownload:
        for (int attempt = 0; attempt < kNetworkAttempts; ++attempt) {
            // The pause lies between attempts, not before the first, and a cancel during it ends
            // the preparation.
            if (attempt > 0 && !PauseUnlessCancelled(config_.retryPause)) break;
            if (PrepareNetwork()) break;
        }
        break;
    case DownloadProtocol::NetworkDownload2: PrepareNetwork2(); break;
    case DownloadProtocol::BootloaderDownload:
        for (int pass = 0; pass < kLegacyPasses; ++pass) {
            if (pass > 0 && !PauseUnlessCancelled(config_.retryPause)) break;
            // The result is not used: the count of announcements that follows decides whether a
            // second pass is made.
            PrepareLegacy();
            // A loader that goes on announcing itself is settled; one that falls silent is
            // rebooted once more.
            int arrived = 0;
            // A count of 5 or 6 settles the matter. With 4 arrivals and 3 misses the loop ends at
            // 4, and another pass reboots the receiver again.
            CountAnnouncements(arrived);
            if (arrived >= kEnoughAnnouncements) break;
        }
        break;
    }
}

bool CodeDownload::IsOwnAnnouncement(const DatagramRecord& record) const
{
    const std::optional<BootloaderAnnouncement> announcement = BootloaderAnnouncement::Parse(record.Bytes());
    // Other receivers on the network may be announcing themselves too, so a datagram counts only
    // if it parses and its MAC equals the one known for this device.
    return announcement && receiverMac_ && announcement->mac == *receiverMac_;
}

void CodeDownload::CountAnnouncements(int& arrived)
{
    const DatagramFilter own = [this](const DatagramRecord& record) { return IsOwnAnnouncement(record); };
    int missed = 0;
    // Misses are totalled, not counted in a row: miss, arrival, miss, miss already ends the count.
    // The two limits bound the loop even if nobody cancels.
    while (missed < kMostAnnouncementsMissed && arrived < kMostAnnouncementsCounted && !CancelRequested()) {
        DatagramRecord record;
        if (socket_.WaitFromPort(record, config_.announcementPort, own))
            ++arrived;
        else
            ++missed;
    }
}

bool CodeDownload::PrepareLegacy()
{
    // Set first so that the early returns below leave the right status standing.
    SetStatus(kUnableText);
    // The socket listens before the reboot is ordered, so an early announcement from the loader is
    // not lost.
    if (OpenSocket(config_.localPort, config_.receiveTimeout) != 0) return false;
    if (!device_.Reboot()) return false;
    SetStatus(kReadyText);
    // Only the receiver's own loader counts: its announcement carries the receiver's MAC, and
    // from then on only its address is listened to.
    const DatagramFilter own = [this](const DatagramRecord& record) { return IsOwnAnnouncement(record); };
    DatagramRecord record;
    bool announced = false;
    // A cancel does not cut this wait short: without the loader's address the end message could
    // not send the rebooted receiver back to its application.
    for (int wait = 0; wait < kAnnouncementTries && !announced; ++wait)
        announced = socket_.WaitFromPort(record, config_.announcementPort, own);
    if (!announced) {
        SetStatus(kUnableText);  // the reboot alone has readied nothing
        return false;
    }
    // Dereferenced without a test because the filter already parsed this same datagram
    // successfully.
    const BootloaderAnnouncement announcement = *BootloaderAnnouncement::Parse(record.Bytes());
    socket_.SetDownloadTarget(record.address);
    socket_.bootloaderMac = announcement.mac;
    SetInfo(FormatAnnouncement(announcement));
    // The claim carries the MAC just learned and goes out as a broadcast, so bootloaderMac has to
    // be set before it is built.
    socket_.BroadcastDatagram(RecordOf(BuildBootloaderClaim(socket_.bootloaderMac), config_.queryPort));
    SetStatus(kReadyText);
    return true;
}

// Works in two phases: a start command on one socket, then, on a newly opened one, a version query
// to the loader. Each failure leaves its reason in the status and returns false, and Initialise
// may then try once more.
bool CodeDownload::PrepareNetwork()
{
    const std::string ipText = CurrentText(RECEIVER_IP);
    const std::optional<uint32_t> ip = ReceiverAddress(ipText);
    if (!ip) {
        SetStatus(kNotFoundText);
        return false;
    }
    DatagramRecord reply;
    bool started = false;
    if (OpenSocket(config_.localPort, config_.receiveTimeout) == 0) {
        socket_.SetDownloadTarget(ipText);
        started = socket_.SendAndWait(reply, BuildNetworkDownloadStart(*ip), config_.startPort);
        // Closed whether or not the start was answered, because the query phase opens the same
        // local port again.
        socket_.Close();
    }
    if (!started) {
        SetStatus(kNotFoundText);
        return false;
    }
    if (const int error = OpenSocket(config_.localPort, config_.receiveTimeout)) {
        SetStatus(CannotCreateSocket(error));
        return false;
    }
    const Bytes query = BuildBootloaderQuery(GetProtocolSettings().bootloaderQueryTag);
    bool answered = false;
    // Up to six queries, ended early by an answer or a cancel. A cancel therefore ends in the same
    // not-found status as silence does.
    for (int attempt = 0; attempt < kQueryTries && !answered && !CancelRequested(); ++attempt)
        answered = socket_.SendAndWait(reply, query, config_.queryPort);
    if (!answered) {
        SetStatus(kNotFoundText);
        return false;
    }
    const BootloaderQueryReply versions = BootloaderQueryReply::Parse(reply.Bytes());
    // A loader that answers without an application version is treated as not ready, even though it
    // was reached.
    if (!versions.applicationVersion) {
        SetStatus("Firmware not installed!");
        return false;
    }
    SetInfo(FormatBootloaderInfo(versions));
    SetStatus(kReadyText);
    // The ordinary connection is given up only once preparation has succeeded; Finish opens it
    // again at the end.
    device_.CloseDevice();
    return true;
}

bool CodeDownload::PrepareNetwork2()
{
    const std::string ipText = CurrentText(RECEIVER_IP);
    const std::optional<uint32_t> ip = ReceiverAddress(ipText);
    const std::string portText = CurrentText(COMMAND_PORT);
    const std::optional<uint16_t> port = PortNumber(portText);
    // Nothing is rebooted that the download could not reach afterwards.
    if (!ip) {
        SetStatus(kNotFoundText);
        return false;
    }
    if (!port) {
        SetStatus(CannotCreateSocket(EINVAL));
        return false;
    }
    // Stored before the reboot because EndNetwork2 takes a nonzero port as the sign that the
    // receiver was told to restart. If a later step fails, Exit still sends the end message.
    commandPort_ = *port;
    device_.Reboot();
    device_.CloseDevice();
    // The command port serves as the local port here and as the destination of the requests below,
    // so the device is closed before the socket takes it.
    if (const int error = OpenSocket(commandPort_, config_.infoReceiveTimeout)) {
        SetStatus(CannotCreateSocket(error));
        return false;
    }
    socket_.SetDownloadTarget(ipText);
    const Bytes request = BuildDownloadInfoRequest();
    DatagramRecord reply;
    bool answered = false;
    // The receiver is restarting: each pass waits, then asks a few times. The passes end with an
    // answer, with the operator's cancel or after the last pass allowed.
    for (int pass = 0; !answered; ++pass) {
        // With maxRestartPasses at 3 there are up to 3 waits and 18 requests. The wait comes first
        // in a pass, as the receiver has only just been rebooted.
        if (pass >= config_.maxRestartPasses || !PauseUnlessCancelled(config_.restartWait)) {
            SetStatus(kNotFoundText);
            return false;
        }
        // A cancel stops the asking here; the next turn of the outer loop then leaves with the
        // not-found status.
        for (int attempt = 0; attempt < kQueryTries && !answered && !CancelRequested(); ++attempt)
            answered = socket_.SendAndWaitEcho(reply, request, commandPort_, 2);
    }
    SetInfo(FormatDownloadInfo(DownloadInfoReply::Parse(reply.Bytes())));
    SetStatus(kReadyText);
    return true;
}

// --- transfer ---------------------------------------------------------------------------------

bool CodeDownload::DownloadBin(const std::string& path)
{
    // Tested before the file is opened, so that a missing choice gets its own hint instead of an
    // open error.
    if (path.empty()) {
        SetStatus(kNoFileText);
        return false;
    }
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        SetStatus("Can't open: " + path);
        return false;
    }
    if (path.find(".bin") == std::string::npos) {
        SetStatus("Invalid file type: " + path);
        return false;
    }
    const std::optional<Bytes> image = ReadWhole(file.get());
    if (!image) {
        SetStatus("Error reading file: " + path);
        return false;
    }
    // One session number is drawn per transfer and goes into all its chunks, so a retry after a
    // failure draws afresh.
    const uint16_t session = NextSession();
    SetStatus("Loading ");
    // Datagrams too short to hold a reply code are passed over instead of being taken as the
    // answer.
    const DatagramFilter codeReply = [](const DatagramRecord& r) { return r.length >= static_cast<int>(kChunkReplySize); };
    size_t sent = 0;
    for (const Bytes& chunk : CodeChunks(session, *image)) {
        DatagramRecord reply;
        const std::optional<uint16_t> code =
            socket_.SendAndWait(reply, chunk, config_.chunkPort, codeReply) ? ParseChunkReply(reply.Bytes())
                                                                             : std::nullopt;
        // Covers silence as well as a reply whose code could not be read; both are reported as a
        // timeout.
        if (!code) {
            SetStatus("Timeout error.");
            return false;
        }
        const ReplyMeaning meaning = ChunkReplyMeaning(*code);
        switch (meaning.action) {
        // The reply's text is appended, so the status grows behind "Loading " as chunks are
        // accepted.
        case ReplyAction::Next: SetStatus(statusText_ + meaning.text); break;
        case ReplyAction::Complete: SetStatus(meaning.text); break;  // the rest of the file still goes
        case ReplyAction::Fail: SetStatus(meaning.text); return false;
        }
        // The last chunk may be short, so the sum is capped. With chunks of 1000 bytes, say, an
        // image of 2500 is reported as 1000, 2000 and 2500.
        sent = std::min(sent + kChunkSize, image->size());
        view_.ProgressChanged(sent, image->size());
    }
    return true;
}

bool CodeDownload::DownloadDsp(const std::string& path)
{
    if (path.empty()) {
        SetStatus(kNoFileText);
        return false;
    }
    // The socket still has the timeout used for the information request; the packets have their
    // own setting.
    socket_.SetReceiveTimeout(config_.packetReceiveTimeout);
    const File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    const std::optional<Bytes> image = ReadWhole(file.get());
    if (!image) {
        SetStatus("Error reading file: " + path + "\n");
        return false;
    }
    const uint16_t session = NextSession();
    SetInfo("Loading: " + path + "\n");
    size_t sent = 0;
    for (const Bytes& packet : DownloadPackets(session, *image)) {
        DatagramRecord reply;
        const std::optional<uint16_t> code = socket_.SendAndWaitEcho(reply, packet, commandPort_, kPacketReplySize)
                                                 ? ParsePacketReply(reply.Bytes())
                                                 : std::nullopt;
        if (!code) {
            // Added to the text so far, so that the line naming the file stays visible above the
            // error.
            SetInfo(infoText_ + "K700 timeout error.\n");
            return false;
        }
        const ReplyMeaning meaning = PacketReplyMeaning(*code);
        if (meaning.action != ReplyAction::Next) {
            SetInfo(infoText_ + meaning.text);
            // Unlike in DownloadBin, a completion reply ends the transfer at once and counts as
            // success, even with packets left. Running out of packets after nothing but Next
            // replies is a success as well.
            return meaning.action == ReplyAction::Complete;
        }
        sent = std::min(sent + kPartSize, image->size());
        view_.ProgressChanged(sent, image->size());
    }
    return true;
}

CommitResult CodeDownload::Commit(const std::string& path)
{
    // Once Finish has run, the session is over and a further call does nothing.
    if (ended_) return CommitResult::Ended;
    const bool rewritten = protocol_ == DownloadProtocol::NetworkDownload2 ? DownloadDsp(path) : DownloadBin(path);
    if (!rewritten) {
        view_.ShowMessage(kFailedText, "ERROR");
        // ended_ stays false, so the operator can choose another file and commit again in the same
        // session.
        return CommitResult::Failed;
    }
    view_.ShowMessage(kRewrittenText, "SUCCESS");
    // This protocol is left open after a success so that a second file, such as one for the CAM,
    // can follow; its end message waits for Exit.
    if (protocol_ == DownloadProtocol::NetworkDownload2) return CommitResult::Rewritten;
    EndLegacy();
    Finish();
    return CommitResult::Ended;
}

// --- end --------------------------------------------------------------------------------------

void CodeDownload::EndLegacy()
{
    // The answer is not examined.
    DatagramRecord reply;
    socket_.SendAndWait(reply, BuildDownloadEnd(), config_.endPort);
}

void CodeDownload::EndNetwork2()
{
    // The port is still 0 when preparation stopped before the reboot, so there is nothing to end.
    if (commandPort_ == 0) return;
    DatagramRecord reply;
    socket_.SendAndWait(reply, BuildDownloadEnd2(), commandPort_);
}

void CodeDownload::Exit()
{
    // Keeps the end message and the reopening from happening twice when Commit has already
    // finished the session.
    if (ended_) return;
    if (protocol_ == DownloadProtocol::NetworkDownload2)
        EndNetwork2();
    else
        EndLegacy();
    Finish();
}

void CodeDownload::Finish()
{
    // Leaves time after the end message before the device is opened again.
    std::this_thread::sleep_for(config_.endPause);
    // Whatever is open (the oldest protocol keeps the sockets) is closed before the reopen.
    device_.CloseDevice();
    int error = 0;
    // The outcome of the reopen is not examined: the download counts as ended either way.
    device_.OpenDevice(config_.openTimeoutMs, error);
    ended_ = true;
}

}  // namespace download
