// The three download protocols against the emulator's loader: preparation with its retries and
// time-outs, the transfer with every reply code, the end and the reopen, and replies that do not
// come from the receiver.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/download/LoaderRig.h"

namespace {

using namespace downloadtest;
using download::CommitResult;
using P = download::DownloadProtocol;
using emulator::Faults;
using emulator::StrayReply;

// The text Initialise leaves when the loader is ready. DownloadFlows also uses it to decide
// whether a loader session has to be ended.
constexpr const char* kReady = "Device is ready for code download.";
constexpr const char* kUnable = "Unable to ready this receiver for code-download!";
constexpr const char* kNotFound = "Receiver not found.";

const char* FileName(P protocol) { return protocol == P::NetworkDownload2 ? "image.dsp" : "image.bin"; }

// One run: Initialise, then (unless commit is empty) Commit of a 2500-byte file, then Exit.
struct FlowCase {
    // The three functions are called without a test for empty, and an empty std::function throws
    // when called, so a row with nothing to do passes Nothing.
    const char* name;
    P protocol;
    std::function<void(LoaderRig&)> arrange;  // loader options and download config, before the start
    std::function<void(LoaderRig&)> faults;   // the receiver's faults, after the start
    std::string status;                       // the status line after Initialise
    std::optional<CommitResult> commit;       // nothing: Exit without a file
    std::function<void(LoaderRig&)> check;    // further expectations after Exit
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

void Nothing(LoaderRig&) {}

// Makes a step for the faults column. Port and faults are captured by value, since the step runs
// long after this call has returned.
std::function<void(LoaderRig&)> FaultsOn(uint16_t port, Faults faults)
{
    return [=](LoaderRig& rig) { rig.device->SetFaults(port, faults); };
}

// Makes a step for the arrange column: it changes the loader options, which have to be set before
// the rig starts.
std::function<void(LoaderRig&)> Stray(StrayReply stray)
{
    return [=](LoaderRig& rig) { rig.options.stray = stray; };
}

class DownloadFlows : public ::testing::TestWithParam<FlowCase> {};

// Runs one row in a fixed order: arrange, Start, faults, Initialise, an optional Commit, Exit and
// then the row's own check. The checks before that last step hold for each row, so a row lists
// just what is special about it.
TEST_P(DownloadFlows, PrepareTransferAndEnd)
{
    const FlowCase& c = GetParam();
    LoaderRig rig(c.protocol);
    c.arrange(rig);
    rig.Start();
    // An ASSERT inside Start leaves Start alone, not this test, so the failure has to be looked
    // for here before the rig is used.
    if (HasFatalFailure()) return;
    c.faults(rig);

    rig.download->Initialise();
    EXPECT_EQ(rig.download->StatusText(), c.status);
    const FirmwareFile file(FileName(c.protocol), 2500);
    if (c.commit) {
        ASSERT_EQ(rig.download->Commit(file.path), *c.commit);
        // A failed transfer may have stopped partway, so image and progress are compared just for
        // the two results that mean success.
        if (*c.commit != CommitResult::Failed) {
            EXPECT_EQ(rig.Log().image, file.bytes);
            ASSERT_FALSE(rig.view.progress.empty());
            // The last progress report must show the whole file, 2500 of 2500 bytes, and not
            // merely the last full chunk.
            EXPECT_EQ(rig.view.progress.back(), std::make_pair(size_t{2500}, size_t{2500}));
        }
    }
    // Called after a Commit too, whether it succeeded or failed. The count of one end below shows
    // that a finished download is not ended a second time.
    rig.download->Exit();
    EXPECT_TRUE(rig.download->Ended());
    // The end always reopens the receiver's sockets.
    EXPECT_TRUE(rig.receiver->SocketsOpen());
    // Without the ready status the preparation failed, so there is no loader session whose end
    // could be counted.
    if (c.status == kReady) {
        // The loader took the end and the application answers again.
        EXPECT_EQ(rig.Log().ends, 1);
        EXPECT_FALSE(rig.InLoader());
        // Some rows still silence or shorten the replies at this point; without clearing that, the
        // connection check would fail because of the row's own fault.
        rig.device->ClearFaults();
        EXPECT_TRUE(rig.receiver->CheckConnection(200));
    }
    c.check(rig);
}

// 2500 bytes give three parts in either format: 1024 + 1024 + 452 as chunks or 1200 + 1200 + 100
// as packets. The exact list also rules out a part that is sent twice or out of order.
void Transferred(LoaderRig& rig) { EXPECT_EQ(rig.Log().sequences, (std::vector<uint16_t>{0, 1, 2})); }

// The counts in the rows follow from the retry limits. NetworkDownload makes two attempts and
// sends its query six times in each, so a mute query port sees 2 * 6 = 12 datagrams. Dropping the
// first 6 therefore uses up exactly the first attempt, and the second one succeeds after a second
// start request. The oldest protocol reboots the receiver twice before it gives up, so losing one
// reboot still leaves a pass that works. The capped NetworkDownload2 row ends with 3 * 6 + 1 = 19
// datagrams at the command port.
const FlowCase kFlows[] = {
    {"Legacy", P::BootloaderDownload, Nothing, Nothing, kReady, CommitResult::Ended,
     [](LoaderRig& rig) {
         EXPECT_EQ(rig.receiver->reboots, 1);
         // The loader keeps announcing itself, yet it must be claimed just once.
         EXPECT_EQ(rig.Log().claims.size(), 1u);
         EXPECT_EQ(rig.download->StatusText(), "Loading ...");
         EXPECT_NE(rig.download->InfoText().find("Receiver MAC:  \t\t02-51-73-00-00-01\n"), std::string::npos);
         EXPECT_EQ(rig.view.messages, std::vector<std::string>{"SUCCESS: Receiver firmware has been re-written."});
     }},
    {"Network", P::NetworkDownload, Nothing, Nothing, kReady, CommitResult::Ended,
     [](LoaderRig& rig) {
         // This protocol gets to the loader without rebooting the receiver, unlike the other two.
         EXPECT_EQ(rig.receiver->reboots, 0);
         EXPECT_EQ(rig.view.infos.front(), "Bootloader Firmware:\tBL 1.07\nApplication Firmware:\tAPP 2.10\n");
         EXPECT_EQ(rig.view.messages, std::vector<std::string>{"SUCCESS: Receiver firmware has been re-written."});
     }},
    {"Network2", P::NetworkDownload2, Nothing, Nothing, kReady, CommitResult::Rewritten,
     [](LoaderRig& rig) {
         EXPECT_EQ(rig.receiver->reboots, 1);
         EXPECT_EQ(rig.view.infos.front(), "Code Download Firmware: CD 1.2\nApplication Firmware: APP 2.10\n"
                                           "CAM Controller: Not Detected.\nReceiver Ready");
         // The first 9 characters are the fixed text "Loading: "; the file's path comes after it
         // and differs from run to run.
         EXPECT_EQ(rig.download->InfoText().substr(0, 9), "Loading: ");
         EXPECT_EQ(rig.view.messages, std::vector<std::string>{"SUCCESS: Receiver firmware has been re-written."});
     }},

    // Exit without a file still ends the loader and reopens the receiver.
    {"LegacyExitWithoutFile", P::BootloaderDownload, Nothing, Nothing, kReady, std::nullopt, Nothing},
    {"NetworkExitWithoutFile", P::NetworkDownload, Nothing, Nothing, kReady, std::nullopt, Nothing},
    {"Network2ExitWithoutFile", P::NetworkDownload2, Nothing, Nothing, kReady, std::nullopt, Nothing},

    // Time-outs of the preparation.
    {"LegacyNoAnnouncement", P::BootloaderDownload, [](LoaderRig& rig) { rig.options.announcements = 0; }, Nothing,
     kUnable, std::nullopt, [](LoaderRig& rig) { EXPECT_EQ(rig.receiver->reboots, 2); }},
    {"NetworkStartUnanswered", P::NetworkDownload, Nothing, FaultsOn(emulator::kLoaderStartPort, {.silent = true}),
     kNotFound, std::nullopt,
     [](LoaderRig& rig) { EXPECT_EQ(rig.device->ReceivedCount(emulator::kLoaderStartPort), 2); }},
    {"NetworkQueryUnanswered", P::NetworkDownload, Nothing, FaultsOn(emulator::kLoaderQueryPort, {.silent = true}),
     kNotFound, std::nullopt,
     [](LoaderRig& rig) { EXPECT_EQ(rig.device->ReceivedCount(emulator::kLoaderQueryPort), 2 * 6); }},
    {"NetworkNoApplication", P::NetworkDownload, [](LoaderRig& rig) { rig.options.applicationVersion = ""; }, Nothing,
     "Firmware not installed!", std::nullopt, Nothing},
    // The restarting receiver never answers: the passes stop at the cap.
    {"Network2PassCap", P::NetworkDownload2, Nothing, FaultsOn(kCommandPort, {.silent = true}), kNotFound,
     std::nullopt, [](LoaderRig& rig) { EXPECT_EQ(rig.device->ReceivedCount(kCommandPort), 3 * 6 + 1); }},

    // Retries of the preparation.
    {"LegacyRebootLostOnFirstPass", P::BootloaderDownload, Nothing,
     [](LoaderRig& rig) { rig.receiver->lostReboots = 1; }, kReady, CommitResult::Ended,
     [](LoaderRig& rig) { EXPECT_EQ(rig.receiver->reboots, 2); }},
    {"NetworkSecondAttempt", P::NetworkDownload, Nothing, FaultsOn(emulator::kLoaderQueryPort, {.dropFirst = 6}),
     kReady, CommitResult::Ended,
     [](LoaderRig& rig) { EXPECT_EQ(rig.device->ReceivedCount(emulator::kLoaderStartPort), 2); }},
    {"Network2SecondPass", P::NetworkDownload2, Nothing, FaultsOn(kCommandPort, {.dropFirst = 7}), kReady,
     CommitResult::Rewritten, Transferred},

    // Replies cut short are no replies.
    {"LegacyShortChunkReplies", P::BootloaderDownload, Nothing, FaultsOn(emulator::kLoaderChunkPort, {.lengthDelta = -1}),
     kReady, CommitResult::Failed,
     [](LoaderRig& rig) {
         // Each chunk reply lacks one byte. It is dropped rather than read in part, so the
         // download ends as if nothing had come.
         EXPECT_EQ(rig.view.statuses.back(), "Timeout error.");
         EXPECT_EQ(rig.view.messages, std::vector<std::string>{"ERROR: Code download failed!"});
     }},
    {"Network2ShortPacketReplies", P::NetworkDownload2, Nothing, FaultsOn(kCommandPort, {.lengthDelta = -3}), kReady,
     CommitResult::Failed,
     [](LoaderRig& rig) {
         const std::string info = rig.view.infos.back();
         // The expected line is 20 characters long including its line break. An information text
         // shorter than that would make substr throw, because the start position wraps round.
         EXPECT_EQ(info.substr(info.size() - 20), "K700 timeout error.\n");
     }},

    // Replies from a wrong port or address, an echo of another message and another receiver's
    // loader are passed over; each would have failed the download.
    {"LegacyStrayAddress", P::BootloaderDownload, Stray(StrayReply::WrongAddress), Nothing, kReady,
     CommitResult::Ended, Transferred},
    {"NetworkStrayAddress", P::NetworkDownload, Stray(StrayReply::WrongAddress), Nothing, kReady, CommitResult::Ended,
     Transferred},
    {"Network2StrayAddress", P::NetworkDownload2, Stray(StrayReply::WrongAddress), Nothing, kReady,
     CommitResult::Rewritten, Transferred},
    {"LegacyStrayPort", P::BootloaderDownload, Stray(StrayReply::WrongPort), Nothing, kReady, CommitResult::Ended,
     Transferred},
    {"NetworkStrayPort", P::NetworkDownload, Stray(StrayReply::WrongPort), Nothing, kReady, CommitResult::Ended,
     Transferred},
    {"Network2StrayPort", P::NetworkDownload2, Stray(StrayReply::WrongPort), Nothing, kReady, CommitResult::Rewritten,
     Transferred},
    {"Network2OtherEchoFirst", P::NetworkDownload2, [](LoaderRig& rig) { rig.options.mismatchedEchoFirst = true; },
     Nothing, kReady, CommitResult::Rewritten, Transferred},
    {"LegacyForeignLoaderFirst", P::BootloaderDownload, [](LoaderRig& rig) { rig.options.foreignMacFirst = true; },
     Nothing, kReady, CommitResult::Ended,
     [](LoaderRig& rig) {
         // Has to be an ASSERT, since the next line reads the first claim.
         ASSERT_EQ(rig.Log().claims.size(), 1u);
         // The foreign loader announces itself first, so a download that took the first
         // announcement would claim the wrong MAC. The claim must carry the MAC of the rig's own
         // receiver.
         EXPECT_EQ(rig.Log().claims[0], (std::array<uint8_t, 6>{0x02, 0x51, 0x73, 0x00, 0x00, 0x01}));
         EXPECT_NE(rig.download->InfoText().find("Receiver MAC:  \t\t02-51-73-00-00-01\n"), std::string::npos);
     }},
};

INSTANTIATE_TEST_SUITE_P(Protocols, DownloadFlows, ::testing::ValuesIn(kFlows),
                         [](const auto& param) { return std::string(param.param.name); });

// --- reply codes ----------------------------------------------------------------------------------

struct CodeCase {
    // One reply code and what it leads to. The same struct serves chunks and packets, but text is
    // compared with a different output in each test.
    uint16_t code;
    bool succeeds;
    std::string text;  // the status line (chunks) or the information text's last line (packets)
    size_t sent;       // chunks or packets sent of three
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.code; }

// The code is the test's name, so a table may hold each code once.
std::string CaseName(const ::testing::TestParamInfo<CodeCase>& info) { return std::to_string(info.param.code); }

// A ChunkReply with the code at the second of three chunks.
class ChunkReplyCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ChunkReplyCodes, AtTheSecondChunk)
{
    const CodeCase& c = GetParam();
    LoaderRig rig(P::NetworkDownload);
    // The key counts from zero, so 1 is the second of the three chunks that 2500 bytes make. The
    // first chunk has then gone through normally, and sent tells whether the third one followed.
    rig.options.codes = {{1, c.code}};
    rig.Start();
    // Start reports its own failures through ASSERT, which would not stop this test by itself.
    ASSERT_FALSE(HasFatalFailure());
    rig.download->Initialise();
    const FirmwareFile file("codes.bin", 2500);
    EXPECT_EQ(rig.download->Commit(file.path), c.succeeds ? CommitResult::Ended : CommitResult::Failed);
    // The last status shown to the view is compared, because the text changes during the transfer.
    EXPECT_EQ(rig.view.statuses.back(), c.text);
    EXPECT_EQ(rig.Log().sequences.size(), c.sent);
}

std::vector<CodeCase> ChunkCases()
{
    // Neither code stops a chunk transfer: after 8001 the third chunk is still sent, although the
    // status speaks of completion. With packets, 8001 ends the transfer after the second one.
    std::vector<CodeCase> cases = {{8000, true, "Loading ...", 3}, {8001, true, "Download complete..", 3}};
    // These codes are known failures here, but the text gives just the number, while the packet
    // protocol names the reason.
    for (uint16_t code : {8002, 8003, 8004, 8005, 8006, 8012, 8013})
        cases.push_back({code, false, "Download failed: " + std::to_string(code), 2});
    // Apart from 9999, the codes in this list have a meaning in the packet protocol; 8022 even
    // counts as success there. For chunks they are all unknown and stop the transfer.
    for (uint16_t code : {8007, 8014, 8021, 8022, 8023, 8026, 8027, 9999})
        cases.push_back({code, false, "Unknown message reply: " + std::to_string(code), 2});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, ChunkReplyCodes, ::testing::ValuesIn(ChunkCases()), CaseName);

// A DownloadPacketReply with the code at the second of three packets.
class PacketReplyCodes : public ::testing::TestWithParam<CodeCase> {};

// The counterpart of AtTheSecondChunk for .dsp files, where 2500 bytes make three packets and the
// result shows in the information text.
TEST_P(PacketReplyCodes, AtTheSecondPacket)
{
    const CodeCase& c = GetParam();
    LoaderRig rig(P::NetworkDownload2);
    rig.options.codes = {{1, c.code}};
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    rig.download->Initialise();
    const FirmwareFile file("codes.dsp", 2500);
    EXPECT_EQ(rig.download->Commit(file.path), c.succeeds ? CommitResult::Rewritten : CommitResult::Failed);
    // Compares the whole text, so nothing else may be added to it. After 8000 the expected text is
    // empty, and just the line with the path remains.
    EXPECT_EQ(rig.download->InfoText(), "Loading: " + file.path + "\n" + c.text);
    EXPECT_EQ(rig.Log().sequences.size(), c.sent);
    EXPECT_EQ(rig.view.messages.back(), c.succeeds ? "SUCCESS: Receiver firmware has been re-written."
                                                   : "ERROR: Code download failed!");
}

std::vector<CodeCase> PacketCases()
{
    // 8000 means carry on, so all three packets go out. 8001 and 8022 end the transfer as a
    // success after two, with the third packet never sent.
    std::vector<CodeCase> cases = {{8000, true, "", 3}, {8001, true, "Download complete!\n", 2},
                                   {8022, true, "Download complete!\n", 2}};
    const std::pair<uint16_t, const char*> failures[] = {
        {8002, "Session Error"},   {8003, "Checksum Error"},     {8004, "Program Error"},
        {8005, "File Size Error"}, {8006, "Session Closed"},     {8007, "EEPROM Write Protected"},
        {8012, "File Header Checksum Error"}, {8013, "File Too Large"}, {8014, "Timed Out"},
        {8021, "CA Controller Not Found"}, {8026, "Unsupported Device"}, {8027, "Unauthorized Code Change"}};
    for (const auto& [code, reason] : failures)
        cases.push_back({code, false, std::string("Download failed: ") + reason + "\n", 2});
    // 8023 has a text of its own without a reason, so it does not fit the loop above.
    cases.push_back({8023, false, "Download failed!\n", 2});
    cases.push_back({9999, false, "Unknown message reply: 9999\n", 2});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, PacketReplyCodes, ::testing::ValuesIn(PacketCases()), CaseName);

// --- files ------------------------------------------------------------------------------------------

struct FileCase {
    // One file and the outcome of loading it. A name without a size stands for a file that does
    // not exist, and words stays empty when nothing may be sent.
    const char* name;
    P protocol;
    std::string fileName;          // empty: no path
    std::optional<size_t> size;    // nothing: no such file
    bool succeeds;
    std::string status;            // the status line afterwards ("%s": the path)
    std::vector<uint16_t> words;   // the length words sent
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class DownloadFiles : public ::testing::TestWithParam<FileCase> {};

// Calls DownloadBin or DownloadDsp directly instead of Commit, so the status line is seen as the
// loading itself leaves it. Neither Commit nor Exit runs here.
TEST_P(DownloadFiles, SizesAndNames)
{
    const FileCase& c = GetParam();
    LoaderRig rig(c.protocol);
    rig.Start();
    ASSERT_FALSE(HasFatalFailure());
    rig.download->Initialise();
    ASSERT_EQ(rig.download->StatusText(), kReady);
    std::optional<FirmwareFile> file;
    // FirmwareFile is built just for rows with a size; a size of 0 still creates a file, an empty
    // one.
    if (c.size) file.emplace(c.fileName, *c.size);
    // Three cases: no name gives an empty path, a created file gives its own path, and a name
    // without a file gives a path in the temporary directory where this test has put nothing.
    const std::string path = c.fileName.empty() ? "" : file ? file->path : ::testing::TempDir() + c.fileName;

    const bool dsp = c.protocol == P::NetworkDownload2;
    EXPECT_EQ(dsp ? rig.download->DownloadDsp(path) : rig.download->DownloadBin(path), c.succeeds);
    std::string status = c.status;
    // The path is known just at run time, so the table holds %s in its place. Texts without it are
    // compared as they stand.
    if (const size_t at = status.find("%s"); at != std::string::npos) status.replace(at, 2, path);
    EXPECT_EQ(rig.download->StatusText(), status);
    // Checked for failures as well: a refused file must not lead to a single length word.
    EXPECT_EQ(rig.Log().lengthWords, c.words);
    // Some failing rows never created a file, so going on would dereference an empty optional.
    if (!c.succeeds) return;
    if (!dsp) {
        EXPECT_EQ(rig.Log().image, file->bytes);
    } else {
        // The length word counts whole words; the packet still carries every byte of the file.
        const std::vector<emulator::LoggedDatagram> packets = rig.device->Received(kCommandPort);
        // File data starts at byte 10 of a packet, and (size - 1) % 1200 is the place of the last
        // file byte within the last packet. For 1199 bytes that is 10 + 1198 = 1208, the odd byte
        // that the length word 599 leaves out; for 1201 it is 10 + 0 = 10.
        EXPECT_EQ(packets.back().bytes[10 + (file->bytes.size() - 1) % 1200], file->bytes.back());
    }
}

// 99999 bytes are 97 full chunks of 1024 bytes, or 512 words each, plus 671 bytes. Half of 671,
// rounded down, is the last word, 335.
std::vector<uint16_t> Words99999()
{
    std::vector<uint16_t> words(97, 512);
    words.push_back(335);
    return words;
}

constexpr const char* kNoFile = "You must select a file (use the 'CODE FILE' button).";

// The sizes lie on both sides of each limit: one chunk or packet (1024 or 1200 bytes) and the
// largest file, where 99999 is accepted and 100000 refused. Length words are bytes divided by two
// and rounded down, so 1025 bytes give 512 and then 0 for the single byte left over. BinUpperCase
// shows that the extension is compared with regard to case. Loading a .dsp leaves the ready text
// in the status line, and so does a missing .dsp file, which shows in the return value instead.
const FileCase kFiles[] = {
    {"Bin1", P::NetworkDownload, "a.bin", 1, true, "Loading .", {0}},
    {"Bin1024", P::NetworkDownload, "a.bin", 1024, true, "Loading .", {512}},
    {"Bin1025", P::NetworkDownload, "a.bin", 1025, true, "Loading ..", {512, 0}},
    {"Bin99999", P::NetworkDownload, "a.bin", 99999, true, "Loading " + std::string(98, '.'), Words99999()},
    {"Bin100000", P::NetworkDownload, "a.bin", 100000, false, "Error reading file: %s", {}},
    {"BinEmpty", P::NetworkDownload, "a.bin", 0, false, "Error reading file: %s", {}},
    {"BinUpperCase", P::NetworkDownload, "firmware.BIN", 10, false, "Invalid file type: %s", {}},
    {"BinMissing", P::NetworkDownload, "missing.bin", std::nullopt, false, "Can't open: %s", {}},
    {"BinNoPath", P::NetworkDownload, "", std::nullopt, false, kNoFile, {}},
    {"Dsp1199", P::NetworkDownload2, "a.dsp", 1199, true, kReady, {599}},
    {"Dsp1200", P::NetworkDownload2, "a.dsp", 1200, true, kReady, {600}},
    {"Dsp1201", P::NetworkDownload2, "a.dsp", 1201, true, kReady, {600, 0}},
    {"Dsp100000", P::NetworkDownload2, "a.dsp", 100000, false, "Error reading file: %s\n", {}},
    {"DspEmpty", P::NetworkDownload2, "a.dsp", 0, false, "Error reading file: %s\n", {}},
    {"DspMissing", P::NetworkDownload2, "missing.dsp", std::nullopt, false, kReady, {}},
    {"DspNoPath", P::NetworkDownload2, "", std::nullopt, false, kNoFile, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, DownloadFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
