// The content sheet's program information box and program guide on an emulated K700V, logged in to
// and read as the console reads it: the receiver's own details and guide, not staged values.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "content/ProgramConfigPages.h"
#include "content/VProgramGuide.h"
#include "content/VProgramTree.h"
#include "tests/k700/K700LoggedIn.h"
#include "tests/support/ui/UiScripts.h"

namespace testsupport {
namespace {

// The receiver's video program table: row 0 forwards video program 101.
void ForwardVideoProgram(k700test::LoggedIn& k, uint16_t number)
{
    // Row 0 begins at byte 8 and its words are stored high byte first, with the type at 8 and the
    // number at 12. Type 130 marks a video program, and 101 goes in as the bytes 0 and 101. The
    // flags word at byte 10 is left as it was.
    k.host.WithState([&](emulator::K700State& s) {
        s.content[8] = 0;
        s.content[9] = 130;
        s.content[12] = static_cast<uint8_t>(number >> 8);
        s.content[13] = static_cast<uint8_t>(number);
    });
}

// The row must be in the emulator before ReadContent runs, because that read is how the console
// learns which program row 0 forwards. The details shown belong to that number, so film and row
// both have to say 101.
TEST(ContentOnAK700, ProgramInfoFromTheReceiversDetails)
{
    emulator::K700State state;
    emulator::K700Program film;
    film.number = 101;
    film.scrambled = 1;
    film.caSystem = 0x0B00;
    film.pmtPid = 0x100;
    film.streamType = 2;
    film.videoPid = 0x101;
    film.pcrPid = 0x102;
    // The two streams cover both language cases: "eng" is shown as English, while "qqq" has no
    // name and leaves the place after the PID empty, trailing space included. The teletext code
    // "xyz" is shown as it stands.
    film.audio = {{0x103, "eng", 3}, {0x104, "qqq", 0}};
    film.teletextPid = 0x105;
    film.teletextLanguage = "xyz";
    state.programs = {film};
    k700test::LoggedIn k(R_K700V, state);
    ASSERT_TRUE(k.ready);
    ForwardVideoProgram(k, 101);
    ASSERT_TRUE(k.receiver().ReadContent());

    ProgramConfigPages sheet(QStringLiteral("Content Configuration"), &k.receiver(), nullptr, 0);
    ScriptedPrompter prompter;
    prompter.Expect("Program Info",
                    "Program 101 (0x65)\n\nMPEG-2 Video\n\nCA System: Conax\n\nProgram is scrambled.\n\nPIDs ...\n\n"
                    "PMT\t: 256 (0x100)\nPCR\t: 258 (0x102)\nVideo\t: 257 (0x101)\nAudio\t: 259 (0x103) English\n"
                    "\t  260 (0x104) \nTeletext\t: 261 (0x105) xyz\n",
                    ui::Icon::None);
    sheet.ShowProgramInfo(0);

    // A program staged under another number is not the one the receiver reported on.
    ASSERT_TRUE(k.receiver().SetTableValue(VPROGRAM_NUMBER, 0, "102"));
    // 102 is only staged, so the receiver's details still describe 101. The box must refuse rather
    // than show them under the new number.
    prompter.Expect("INFO",
                    "Program info can not be acquired for a program that has not been committed to the configuration\n"
                    "Please apply the configuration and then try again.\n\nIf you need the information in order to "
                    "make modifications to the program\nyou can select and modify the program after it has been "
                    "applied.",
                    ui::Icon::None);
    sheet.ShowProgramInfo(0);
}

TEST(ContentOnAK700, GuideFromTheReceiversServices)
{
    emulator::K700State state;
    emulator::K700Service news;
    news.id = 5;
    news.provider = "Prov";
    news.name = "News";
    news.type = 1;
    // Starts as a copy of news, so the provider "Prov" carries over.
    emulator::K700Service data = news;
    data.id = 6;
    data.name = "Data";
    data.type = 12;
    data.scrambled = true;
    state.services = {news, data};
    k700test::LoggedIn k(R_K700V, state);
    ASSERT_TRUE(k.ready);

    QTreeWidget list;
    bool loaded = false;
    VProgramGuide guide(&list, &loaded);
    ASSERT_TRUE(guide.Fill(k.receiver()));
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_TRUE(guide.Fill(k.receiver()));
    // The emulator keeps a record of guide requests. Two successful fills may leave only one, so
    // the second must do without the receiver.
    EXPECT_EQ(k.host.WithState([](emulator::K700State& s) { return s.guideRequests.size(); }), 1u)
        << "fetched once per opening";
    const QTreeWidgetItem* first = list.topLevelItem(0);
    const QTreeWidgetItem* second = list.topLevelItem(1);
    EXPECT_EQ(first->text(0), "5 (0x5)");
    EXPECT_EQ(first->text(1), "Prov - News");
    EXPECT_EQ(first->text(2), "Digital Television");
    EXPECT_EQ(first->background(1).color(), StatusColour(ProgramStatus::Clear));
    EXPECT_EQ(second->text(0), "6 (0x6)");
    EXPECT_EQ(second->text(1), "Prov - Data (CA)");
    EXPECT_EQ(second->text(2), "Data Broadcast");
    EXPECT_EQ(second->background(1).color(), StatusColour(ProgramStatus::Scrambled));
    // Guide rows count from 0, so the second service is row 1.
    EXPECT_EQ(VProgramGuide::GuideRowOf(second), 1);
}

}  // namespace
}  // namespace testsupport
