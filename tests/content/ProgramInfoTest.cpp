// The program information box of the content sheet, from the receiver's reported program details.
#include <gtest/gtest.h>

#include "content/ProgramConfigPages.h"
#include "tests/content/ContentRig.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

// Two cases expect this text, NotCommitted with nothing reported for the row and NumberChanged
// with another number reported; both also expect no refresh, so the box has to come up without
// asking the receiver.
const char* const kNotCommitted =
    "Program info can not be acquired for a program that has not been committed to the configuration\nPlease apply "
    "the configuration and then try again.\n\nIf you need the information in order to make modifications to the "
    "program\nyou can select and modify the program after it has been applied.";

// One case of the table. The staged and the reported row both go to table row 3, and the case then
// names the one box that must appear and how often the receiver may be refreshed for it.
struct InfoCase {
    const char* name;
    ProgramRow staged;
    ProgramRow reported;
    // The position in this vector is the column of the audio sub-table, so an unused column in the
    // middle has to be written out, as VideoWithAudio does with PID 0.
    std::vector<std::pair<std::string, std::string>> audio;  // PID, language of the columns
    const char* caption;
    std::string text;
    int refreshes;
    // Last and with a default, so that only a case for another model has to name it.
    int model = R_K700V;
};

// 40000 is 0x9c40, more than a signed 16-bit number holds, so the expected texts also catch a
// number that turns negative on its way to the box.
const ProgramRow kVideo = {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "40000"}}, {}};
// The row most cases start from. A case changes single cells of it through With, and the PID 8191
// stands there for a PID that must get no line.
const ProgramRow kReportedVideo = {{{VPROGRAM_TYPE, "130"}, {VPROGRAM_NUMBER, "40000"}, {PMT_PID, "100"},
                                    {PROGRAM_STREAM_TYPE, "2"}, {PCR_PID, "101"}, {VIDEO_PID, "101"},
                                    {TELETEXT_PID, "103"}, {TELETEXT_PID_LANGUAGE, "xyz"}, {CA_SYSTEM_ID, "0"}},
                                   {}};

// The row comes in by value, so the shared constants stay as they are. With(kReportedVideo,
// {{PMT_PID, "8191"}}) replaces the "100" and keeps the rest, while a cell the row lacks, such as
// DATA_PID, is added.
ProgramRow With(ProgramRow row, std::map<int, std::string> cells)
{
    for (auto& [id, text] : cells) row.cells[id] = text;
    return row;
}

// These are built at start-up from kVideo and kReportedVideo, which must therefore stay defined
// above them. VideoWithAudio has four audio columns but two audio lines, since PIDs 0 and 8191 are
// left out. Its unknown audio code "qqq" leaves the name blank, while the unknown teletext code
// "xyz" is shown as it is. In DataStream10 a Data line stands in place of the Video line, although
// the row still has video PID 101.
const InfoCase kInfoCases[] = {
    {"NotCommitted", kVideo, {}, {}, "INFO", kNotCommitted, 0},
    {"NumberChanged", With(kVideo, {{VPROGRAM_NUMBER, "41"}}), kReportedVideo, {}, "INFO", kNotCommitted, 0},
    {"MpePid", {{{VPROGRAM_TYPE, "128"}, {VPROGRAM_NUMBER, "300"}}, {}},
     {{{VPROGRAM_TYPE, "128"}, {VPROGRAM_NUMBER, "300"}}, {}}, {}, "INFO", "No additional info.", 0},
    {"NoPmt", kVideo, With(kReportedVideo, {{PMT_PID, "8191"}}), {}, "INFO", "Program tables are missing!", 1},
    {"VideoWithAudio",
     kVideo,
     kReportedVideo,
     {{"104", "eng"}, {"0", "fre"}, {"105", "qqq"}, {"8191", "ger"}},
     "Program Info",
     "Program 40000 (0x9c40)\n\n2\n\nPIDs ...\n\nPMT\t: 100 (0x64)\nPCR\t: 101 (0x65)\nVideo\t: 101 (0x65)\n"
     "Audio\t: 104 (0x68) English\n\t  105 (0x69) \nTeletext\t: 103 (0x67) xyz\n",
     1},
    {"UnknownFirstAudioLanguage",
     kVideo,
     With(kReportedVideo, {{TELETEXT_PID_LANGUAGE, "nob"}, {CA_PROGRAM_SCRAMBLED_FLAG, "1"}}),
     {{"104", "en "}},
     "Program Info",
     "Program 40000 (0x9c40)\n\n2\n\nProgram is scrambled.\n\nPIDs ...\n\nPMT\t: 100 (0x64)\nPCR\t: 101 (0x65)\n"
     "Video\t: 101 (0x65)\nAudio\t: 104 (0x68) \nTeletext\t: 103 (0x67) Bokm\u00e5l, Norwegian, Norwegian Bokm\u00e5l\n",
     1},
    {"DataStream10",
     kVideo,
     With(kReportedVideo, {{PROGRAM_STREAM_TYPE, "10"}, {DATA_PID, "102"}, {PCR_PID, "8191"}, {TELETEXT_PID, "8191"}}),
     {{"8191", ""}},
     "Program Info",
     "Program 40000 (0x9c40)\n\n10\n\nPIDs ...\n\nPMT\t: 100 (0x64)\nData\t: 102 (0x66)\n",
     1},
    {"DataStream13WithoutDataPid",
     kVideo,
     With(kReportedVideo, {{PROGRAM_STREAM_TYPE, "13"}, {DATA_PID, "8191"}, {TELETEXT_PID, "8191"}}),
     {{"8191", ""}},
     "Program Info",
     "Program 40000 (0x9c40)\n\n13\n\nPIDs ...\n\nPMT\t: 100 (0x64)\nPCR\t: 101 (0x65)\n",
     1},
    {"CaSystem",
     kVideo,
     With(kReportedVideo, {{CA_SYSTEM_ID, "2817"}, {TELETEXT_PID, "8191"}, {PCR_PID, "8191"}}),
     {{"8191", ""}},
     "Program Info",
     "Program 40000 (0x9c40)\n\n2\n\nCA System: Conax\n\nPIDs ...\n\nPMT\t: 100 (0x64)\nVideo\t: 101 (0x65)\n",
     1},
    {"CaSystemAbove0x8000",
     kVideo,
     With(kReportedVideo, {{CA_SYSTEM_ID, "36864"}, {TELETEXT_PID, "8191"}, {PCR_PID, "8191"}}),
     {{"8191", ""}},
     "Program Info",
     "Program 40000 (0x9c40)\n\n2\n\nCA System: 0x9000\n\nPIDs ...\n\nPMT\t: 100 (0x64)\nVideo\t: 101 (0x65)\n",
     1},
    // A K700 keeps no program details beyond the PMT and data PIDs: no PCR, video, audio or
    // teletext line, whatever else a row might hold.
    {"ModelWithoutDetails",
     kVideo,
     kReportedVideo,
     {{"104", "eng"}},
     "Program Info",
     "Program 40000 (0x9c40)\n\n2\n\nPIDs ...\n\nPMT\t: 100 (0x64)\n",
     1,
     R_K700},
};

class ProgramInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(ProgramInfo, Box)
{
    const InfoCase& c = GetParam();
    auto log = std::make_shared<ReceiverLog>();
    auto receiver = MakeContentReceiver(log, c.model);
    // Row 3 rather than 0, so that a box which ignored the row it was asked for would find no
    // program there.
    StageRow(*receiver, 3, c.staged);
    ReportRow(*receiver, 3, c.reported);
    for (size_t column = 0; column < c.audio.size(); ++column) {
        receiver->SetCurrentSubTableValue(AUDIO_PID, 3, static_cast<int>(column), c.audio[column].first);
        receiver->SetCurrentSubTableValue(AUDIO_PID_LANGUAGE, 3, static_cast<int>(column), c.audio[column].second);
    }
    ProgramConfigPages sheet(QStringLiteral("Content Configuration"), receiver.get(), nullptr, 0);
    ScriptedPrompter prompter;
    // The expectation must be in place before ShowProgramInfo, which brings the box up within the
    // call.
    prompter.Expect(c.caption, c.text, ui::Icon::None);
    sheet.ShowProgramInfo(3);
    EXPECT_EQ(log->Count("refresh"), c.refreshes);
}

// The empty first argument leaves out the prefix, so a test is called
// ProgramInfo.Box/NotCommitted. GoogleTest wants these names unique and made of letters, digits
// and underscores, which binds the name field of each case.
INSTANTIATE_TEST_SUITE_P(, ProgramInfo, ::testing::ValuesIn(kInfoCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace testsupport
