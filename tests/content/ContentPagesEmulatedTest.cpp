// The content sheet's pages against emulated K700 receivers: what the operator enters and
// applies with OK reaches the receiver's content table, and the program information box shows
// what the receiver tells about a program.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>

#include "content/MPEPIDPage.h"
#include "content/MPEProgramPage.h"
#include "content/ProgramConfigPages.h"
#include "content/RawPIDPage.h"
#include "content/TypedNumbers.h"
#include "content/VProgramTree.h"
#include "content/VideoProgramPage.h"
#include "platform/ui/IpAddressEdit.h"
#include "tests/k700/K700LoggedIn.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

using k700test::LoggedIn;

// One row of the content the emulated receiver holds (as the write carried it).
struct HeldRow {
    uint16_t type, flags, number;
    std::string destination;
    uint16_t port, ttl;
    std::vector<uint16_t> pids;
};

// Joins two bytes, high byte first: 0x01 followed by 0xFF gives 0x1FF. The index is not checked,
// so at + 1 must stay below 488.
uint16_t Word(const std::array<uint8_t, 488>& content, size_t at)
{
    return static_cast<uint16_t>(content[at] << 8 | content[at + 1]);
}

// Decodes one 30-byte row behind the 8-byte header; 16 rows fill the block exactly (8 + 16 * 30 =
// 488), so row must be 0 to 15. Row 2 starts at 68: type 68, flags 70, number 72, address 74 to
// 77, port 78, TTL 80, and its eight PIDs from 82 to 97.
HeldRow Held(const std::array<uint8_t, 488>& content, int row)
{
    const size_t at = 8 + 30 * static_cast<size_t>(row);
    HeldRow held{Word(content, at), Word(content, at + 2), Word(content, at + 4), {}, Word(content, at + 10),
                 Word(content, at + 12), {}};
    held.destination = std::to_string(content[at + 6]) + "." + std::to_string(content[at + 7]) + "." +
                       std::to_string(content[at + 8]) + "." + std::to_string(content[at + 9]);
    for (size_t column = 0; column < 8; ++column) held.pids.push_back(Word(content, at + 14 + 2 * column));
    return held;
}

// The four pages on a logged-in receiver whose configuration was read.
class EmulatedSheet {
public:
    // The order of the AddPage calls sets the page indexes: video is 0, MPE program 1, MPE PID 2
    // and raw PID 3. The last test activates the video page by its index 0, so a new page belongs
    // at the end.
    explicit EmulatedSheet(ReceiverDevice& receiver)
        : sheet(QStringLiteral("Content Configuration"), &receiver, nullptr, 0)
    {
        sheet.AddPage(video = new VideoProgramPage(&sheet));
        sheet.AddPage(mpeProgram = new MPEProgramPage(&sheet));
        sheet.AddPage(mpePid = new MPEPIDPage(&sheet));
        sheet.AddPage(raw = new RawPIDPage(&sheet));
    }
    // Runs the sheet on the page of the kind, lets step enter something, then presses OK, which
    // must apply.
    void Run(VProgramType kind, const std::function<void()>& step)
    {
        sheet.SetActivePage(sheet.PageIndexOf(kind));
        sheet.show();
        step();
        // Created after step has run, so its single expectation is about the box that OK brings
        // up, not about anything shown during entry.
        ScriptedPrompter prompter;
        prompter.Expect("Success", "New configuration successfully applied");
        sheet.OnCommand(ProgramConfigPages::Command::Ok);
        prompter.VerifyDone();
        EXPECT_FALSE(sheet.isVisible());
        // A failed OK closes the sheet too, but leaves it dirty. A hidden sheet alone therefore
        // proves nothing; the clean state and the "Success" box show that the apply went through.
        EXPECT_FALSE(sheet.IsDirty());
    }

    ProgramConfigPages sheet;
    VideoProgramPage* video;
    MPEProgramPage* mpeProgram;
    MPEPIDPage* mpePid;
    RawPIDPage* raw;
};

// Looks a control up by the object name made from its id, and by type. The result is null if
// either does not match, and the callers use it unchecked, so a wrong id or type crashes the test
// instead of failing it.
template <class T>
T* Find(QWidget* page, int id)
{
    return page->findChild<T*>(ui::IdName(id));
}

// Each Run applies one more entry through the same sheet, so the checks also prove that a later
// apply keeps the rows written before it. The entries land in the order of the runs: PID in row 0,
// program in row 1, group in row 2.
TEST(ContentPagesEmulated, MpeEntriesARawGroupAndTheWholeStreamReachAK700V)
{
    LoggedIn k(R_K700V);
    ASSERT_TRUE(k.ready);
    ASSERT_TRUE(k.receiver().ReadConfiguration());
    EmulatedSheet s(k.receiver());

    s.Run(VProgramType::GenericMpe, [&] {
        s.mpePid->EntryEdit()->setText("0x1FF");
        s.mpePid->OnAddPid();
    });
    s.Run(VProgramType::DataStream, [&] {
        s.mpeProgram->EntryEdit()->setText("300");
        s.mpeProgram->OnAddProgram();
    });
    s.Run(VProgramType::GenericPid, [&] {
        Find<ui::IpAddressEdit>(s.raw, RawPIDPage::kDestinationId)->SetAddress(*ScanStoredAddress("239.10.0.1"));
        Find<QLineEdit>(s.raw, RawPIDPage::kPortId)->setText("40000");
        Find<QLineEdit>(s.raw, RawPIDPage::kTtlId)->setText("9");
        // One PID is typed in decimal and one in hex, to cover both notations; they must arrive as
        // 17 and 32. The PIDs are collected first, and OnAddGroup then makes them one group with
        // the address, port and TTL.
        for (const char* pid : {"17", "0x20"}) {
            Find<QLineEdit>(s.raw, RawPIDPage::kPidEditId)->setText(pid);
            s.raw->OnAddPid();
        }
        s.raw->OnAddGroup();
    });
    // The lambda returns a copy, so the checks work on a snapshot that a later apply does not
    // change. That is why content is fetched again after the fourth run.
    std::array<uint8_t, 488> content = k.host.WithState([](emulator::K700State& state) { return state.content; });
    EXPECT_EQ(Word(content, 0), 1) << "no whole-stream forwarding";
    const HeldRow pid = Held(content, 0);
    EXPECT_EQ(pid.type, 128);
    EXPECT_EQ(pid.number, 0x1FF);
    const HeldRow program = Held(content, 1);
    EXPECT_EQ(program.type, 131);
    EXPECT_EQ(program.number, 300);
    const HeldRow group = Held(content, 2);
    EXPECT_EQ(group.type, 129);
    EXPECT_EQ(group.destination, "239.10.0.1");
    EXPECT_EQ(group.port, 40000);
    EXPECT_EQ(group.ttl, 9);
    // A row always carries eight PIDs; the six columns the group does not use hold 8191.
    EXPECT_EQ(group.pids, (std::vector<uint16_t>{17, 32, 8191, 8191, 8191, 8191, 8191, 8191}));
    EXPECT_EQ(Held(content, 3).type, 0);

    // Whole-stream forwarding, proposed at 225.0.0.1:9000 without its NULL packets; the rows stay.
    s.Run(VProgramType::GenericPid, [&] { Find<QCheckBox>(s.raw, RawPIDPage::kForwardEntireStreamId)->click(); });
    content = k.host.WithState([](emulator::K700State& state) { return state.content; });
    EXPECT_EQ(Word(content, 0), 3) << "forwarding without NULL packets";
    // The header keeps the stream's destination behind the mode word: the address in bytes 2 to 5,
    // then the port as a word at 6.
    EXPECT_EQ(std::vector<uint8_t>(content.begin() + 2, content.begin() + 6), (std::vector<uint8_t>{225, 0, 0, 1}));
    EXPECT_EQ(Word(content, 6), 9000);
    EXPECT_EQ(Held(content, 2).type, 129);
    EXPECT_EQ(k.console.Current(FORWARD_ALL_FLAG), "1");
}

TEST(ContentPagesEmulated, AVideoProgramReachesAK700VS2AndItsInformationShows)
{
    emulator::K700State state;
    emulator::K700Program film;
    film.number = 101;
    film.pmtPid = 0x100;
    film.streamType = 2;
    film.videoPid = 0x101;
    film.pcrPid = 0x101;
    film.audio = {{0x103, "eng", 3}};
    state.programs = {film};
    LoggedIn k(R_K700VS2, state);
    ASSERT_TRUE(k.ready);
    ASSERT_TRUE(k.receiver().ReadConfiguration());
    EmulatedSheet s(k.receiver());

    // OnAddProgram comes last because it turns everything entered on the page into one program
    // row; the PID has to be added and the boxes ticked before it.
    s.Run(VProgramType::VideoStream, [&] {
        Find<QLineEdit>(s.video, VideoProgramPage::kProgramIdId)->setText("101");
        Find<ui::IpAddressEdit>(s.video, VideoProgramPage::kDestinationId)->SetAddress(*ScanStoredAddress("239.20.0.1"));
        Find<QLineEdit>(s.video, VideoProgramPage::kPortId)->setText("5000");
        Find<QLineEdit>(s.video, VideoProgramPage::kTtlId)->setText("16");
        Find<QLineEdit>(s.video, VideoProgramPage::kPidEditId)->setText("0x103");
        s.video->OnAddPid();
        for (int id : {VideoProgramPage::kForwardTeletextId, VideoProgramPage::kNitId, VideoProgramPage::kCatId})
            Find<QCheckBox>(s.video, id)->setChecked(true);
        s.video->OnAddProgram();
    });
    const HeldRow held = Held(k.host.WithState([](emulator::K700State& st) { return st.content; }), 0);
    EXPECT_EQ(held.type, 130);
    EXPECT_EQ(held.number, 101);
    // The whole word is compared, 0x02 + 0x20 + 0x40 = 0x62, so a flag set without its box being
    // ticked fails the test as well.
    EXPECT_EQ(held.flags, 0x62) << "teletext (bit 1), CAT (bit 5) and NIT (bit 6)";
    EXPECT_EQ(held.destination, "239.20.0.1");
    EXPECT_EQ(held.port, 5000);
    EXPECT_EQ(held.ttl, 16);
    EXPECT_EQ(held.pids, (std::vector<uint16_t>{0x103, 8191, 8191, 8191, 8191, 8191, 8191, 8191}));

    // "Show Program Info" on the applied program: the receiver's details, the audio language named.
    struct Recorder : ui::Prompter {
        // Keeps each message and answers Ok, where a scripted prompter would need the full text up
        // front. This test checks only parts of the text.
        ui::Answer Ask(QWidget*, const ui::Message& message) override
        {
            shown.push_back(message);
            return ui::Answer::Ok;
        }
        std::vector<ui::Message> shown;
    } recorder;
    s.sheet.SetActivePage(0);
    s.sheet.show();
    // From here on messages go to recorder, so this must precede OnShowProgramInfo. Being declared
    // later, scope is also destroyed before the recorder it refers to.
    ui::ScopedPrompter scope(recorder);
    // The right click chooses the program that OnShowProgramInfo reports on, and it opens the item
    // menu, which is closed again before the call.
    s.video->OnProgramTreeRightClick(s.video->Tree().Entry(0), {});
    s.video->ItemMenu()->close();
    s.video->OnShowProgramInfo();
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0].caption, "Program Info");
    const std::string& text = recorder.shown[0].text;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Program 101 (0x65)\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("PMT\t: 256 (0x100)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Audio\t: 259 (0x103) English\n"), std::string::npos) << text;
    s.sheet.OnCommand(ProgramConfigPages::Command::Cancel);
}

}  // namespace
}  // namespace testsupport
