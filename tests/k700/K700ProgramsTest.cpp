// The program details and the program guide of a K700 program model against the emulator: which
// programs are asked for and what their answers fill, and the guide from its service description
// sections, in the orders and shapes a receiver may send them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "tests/k700/K700LoggedIn.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using emulator::K700GuideReply;
using emulator::K700Service;
using k700test::LoggedIn;

// A program model whose video program table is read: rows of the given types and numbers.
void HoldPrograms(LoggedIn& k, const std::vector<std::pair<uint16_t, uint16_t>>& rows)
{
    k.host.WithState([&](emulator::K700State& s) {
        for (size_t row = 0; row < rows.size(); ++row) {
            const size_t at = 8 + 30 * row;
            s.content[at] = static_cast<uint8_t>(rows[row].first >> 8);
            s.content[at + 1] = static_cast<uint8_t>(rows[row].first);
            s.content[at + 4] = static_cast<uint8_t>(rows[row].second >> 8);
            s.content[at + 5] = static_cast<uint8_t>(rows[row].second);
        }
    });
}

TEST(K700ProgramInfo, OnlyVideoAndDataProgramsAreAskedFor)
{
    emulator::K700State state;
    emulator::K700Program film;
    film.number = 101;
    film.scrambled = 1;
    film.caSystem = 0x0500;
    film.pmtPid = 0x100;
    film.pmtVersion = 3;
    film.streamType = 2;
    film.videoPid = 0x101;
    film.pcrPid = 0x102;
    film.audio = {{0x103, "eng", 3}, {0x104, "de", 0}};
    film.teletextPid = 0x105;
    film.teletextLanguage = "fra";
    emulator::K700Program data;
    data.number = 102;
    data.videoPid = 0x201;
    data.replyLength = 18;  // ends before the PCR PID
    state.programs = {film, data};
    LoggedIn k(R_K700VS2, state);
    ASSERT_TRUE(k.ready);
    HoldPrograms(k, {{130, 101}, {131, 102}, {128, 103}, {129, 104}, {0, 105}, {130, 106}});
    K700ReceiverBase& r = k.receiver();
    ASSERT_TRUE(r.ReadContent());  // which reads the details

    // Each asked for once (106, which the receiver does not answer, on every try).
    using Queries = std::vector<std::pair<uint16_t, uint16_t>>;
    Queries asked = k.host.WithState([](emulator::K700State& s) { return s.programQueries; });
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, (Queries{{130, 101}, {131, 102}, {130, 106}}));
    auto cell = [&](int id, int row) { return r.GetTableValue(id, row, false)->Text(); };
    auto audio = [&](int id, int row, int column) { return r.GetSubTableValue(id, row, column, false)->Text(); };
    EXPECT_EQ(cell(CA_PROGRAM_SCRAMBLED_FLAG, 0), "1");
    EXPECT_EQ(cell(CA_SYSTEM_ID, 0), "1280");
    EXPECT_EQ(cell(PMT_PID, 0), "256");
    EXPECT_EQ(cell(PMT_VERSION, 0), "3");
    EXPECT_EQ(cell(PROGRAM_STREAM_TYPE, 0), "2");
    EXPECT_EQ(cell(DATA_PID, 0), "257");
    EXPECT_EQ(cell(PCR_PID, 0), "258");
    EXPECT_EQ(audio(AUDIO_PID, 0, 0), "259");
    EXPECT_EQ(audio(AUDIO_PID_LANGUAGE, 0, 0), "eng");
    EXPECT_EQ(audio(AUDIO_TYPE, 0, 0), "3");
    EXPECT_EQ(audio(AUDIO_PID_LANGUAGE, 0, 1), "de");
    EXPECT_EQ(audio(AUDIO_PID, 0, 2), "0");
    EXPECT_EQ(cell(TELETEXT_PID, 0), "261");
    EXPECT_EQ(cell(TELETEXT_PID_LANGUAGE, 0), "fra");
    // The short answer fills what it holds; the rest of the row stays as it was.
    EXPECT_EQ(cell(VIDEO_PID, 1), "513");
    EXPECT_FALSE(r.GetTableValue(PCR_PID, 1, false)->IsValid());
    EXPECT_FALSE(r.GetSubTableValue(AUDIO_PID, 1, 0, false)->IsValid());
    // A program the receiver does not answer for keeps nothing, and the refresh still succeeds.
    EXPECT_FALSE(r.GetTableValue(PMT_PID, 5, false)->IsValid());
    EXPECT_TRUE(r.RefreshProgramInfo());
}

TEST(K700ProgramInfo, NothingOnAPidModel)
{
    LoggedIn k(R_K700D);
    ASSERT_TRUE(k.ready);
    const int seen = k.host.Received();
    EXPECT_FALSE(k.receiver().RefreshProgramInfo());
    EXPECT_FALSE(k.receiver().RefreshProgramGuide());
    EXPECT_EQ(k.host.Received(), seen);
}

// --- guide -------------------------------------------------------------------------------------

K700Service Service(uint16_t id, std::string provider = "Sat", std::string name = "TV", bool scrambled = false)
{
    K700Service service;
    service.id = id;
    service.provider = std::move(provider);
    service.name = std::move(name);
    service.type = static_cast<uint8_t>(id % 7 + 1);
    service.scrambled = scrambled;
    return service;
}

struct GuideRow {
    std::string number;
    std::string name;
    std::string type;
    bool operator==(const GuideRow&) const = default;
};

std::vector<GuideRow> Guide(K700ReceiverBase& r)
{
    std::vector<GuideRow> rows;
    for (int row = 0; row < 300; ++row) {
        const std::string number = r.GetTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, row, false)->Text();
        if (number == "0") break;
        rows.push_back({number, r.GetTableValue(PROGRAM_GUIDE_PROGRAM_NAME, row, false)->Text(),
                        r.GetTableValue(PROGRAM_GUIDE_PROGRAM_TYPE, row, false)->Text()});
    }
    return rows;
}

std::vector<uint16_t> GuideRequests(LoggedIn& k)
{
    return k.host.WithState([](emulator::K700State& s) { return s.guideRequests; });
}

// A section that comes when another was asked for is not read; the fetch goes on from the first
// section missing and ends when every section up to the last is in.
TEST(K700Guide, SectionsOutOfOrder)
{
    emulator::K700State state;
    state.guideReplies = {K700GuideReply(0, 2, {Service(30), Service(10)}), K700GuideReply(2, 2, {Service(50)}),
                          K700GuideReply(1, 2, {Service(20)}), K700GuideReply(2, 2, {Service(40)})};
    LoggedIn k(R_K700VS2, state);
    ASSERT_TRUE(k.ready);
    ASSERT_TRUE(k.receiver().RefreshProgramGuide());
    EXPECT_EQ(GuideRequests(k), (std::vector<uint16_t>{0, 1, 1, 2}));
    EXPECT_EQ(Guide(k.receiver()), (std::vector<GuideRow>{{"10", "Sat - TV", "4"},
                                                          {"20", "Sat - TV", "7"},
                                                          {"30", "Sat - TV", "3"},
                                                          {"40", "Sat - TV", "6"}}));
}

// A receiver that keeps answering with another section is asked again, a pause apart, until the
// guide window is over; the guide then holds what came.
TEST(K700Guide, WrongSectionUntilTheWindowEnds)
{
    emulator::K700State state;
    state.services = {Service(1), Service(2), Service(3), Service(4), Service(5)};
    state.guideSectionInstead = 0;
    LoggedIn k(R_K700VS2, state);
    ASSERT_TRUE(k.ready);
    ExchangeTiming timing = k.receiver().Timing();
    timing.guideWindow = 300ms;
    timing.guideRetryPause = 50ms;
    k.receiver().SetTiming(timing);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(k.receiver().RefreshProgramGuide());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    const std::vector<uint16_t> asked = GuideRequests(k);
    ASSERT_GE(asked.size(), 4u);
    EXPECT_LE(asked.size(), 9u);
    EXPECT_EQ(asked[0], 0);
    EXPECT_TRUE(std::ranges::all_of(asked.begin() + 1, asked.end(), [](uint16_t s) { return s == 1; }));
    EXPECT_EQ(Guide(k.receiver()).size(), 4u);  // section 0 only
}

// The names: provider, " - ", service name, " (CA)" for a scrambled service; a service without a
// service descriptor has neither (and type 0); the name keeps only printable characters, the
// provider every byte below 0x80. Numbers sort as unsigned 16-bit ones, and a video program is
// named by the service of its number.
TEST(K700Guide, NamesTypesAndOrder)
{
    emulator::K700State state;
    K700Service undescribed = Service(7);
    undescribed.described = false;
    state.services = {Service(40000, "Prov", "News", true), Service(5, "\x05Sat\xC9", "\x05Sport"), undescribed};
    LoggedIn k(R_K700VS2, state);
    ASSERT_TRUE(k.ready);
    HoldPrograms(k, {{128, 40000}, {128, 7}, {128, 6}});
    K700ReceiverBase& r = k.receiver();
    ASSERT_TRUE(r.ReadContent());
    ASSERT_TRUE(r.RefreshProgramGuide());
    EXPECT_EQ(Guide(r), (std::vector<GuideRow>{{"5", "\x05Sat - Sport", "6"}, {"7", " - ", "0"},
                                               {"40000", "Prov - News (CA)", "3"}}));
    EXPECT_EQ(r.GetTableValue(PROGRAM_NAME, 0, false)->Text(), "Prov - News (CA)");
    EXPECT_EQ(r.GetTableValue(PROGRAM_NAME, 1, false)->Text(), " - ");
    EXPECT_FALSE(r.GetTableValue(PROGRAM_NAME, 2, false)->IsValid());
    // The rows beyond the guide are cleared.
    EXPECT_EQ(r.GetTableValue(PROGRAM_GUIDE_PROGRAM_NAME, 3, false)->Text(), "");
}

// More services than guide rows: the first 300 found fill the guide, which is then sorted; a video
// program among the rest is still named.
TEST(K700Guide, MoreServicesThanRows)
{
    emulator::K700State state;
    for (uint16_t id = 310; id > 0; --id) state.services.push_back(Service(id, "P", std::to_string(id)));
    state.servicesPerSection = 40;
    LoggedIn k(R_K700VS2, state);
    ASSERT_TRUE(k.ready);
    HoldPrograms(k, {{128, 3}});
    K700ReceiverBase& r = k.receiver();
    ASSERT_TRUE(r.ReadContent());
    ASSERT_TRUE(r.RefreshProgramGuide());
    const std::vector<GuideRow> guide = Guide(r);
    ASSERT_EQ(guide.size(), 300u);
    EXPECT_EQ(guide.front().number, "11");
    EXPECT_EQ(guide.back().number, "310");
    EXPECT_EQ(r.GetTableValue(PROGRAM_NAME, 0, false)->Text(), "P - 3");
}

// Replies the parse must not be led astray by: a section number no header can hold is not read;
// an empty answer or section size 0 fails the fetch and empties the guide; a section without
// services adds nothing; a section whose size reaches past the reply is not read, and a descriptor
// loop reaching past the section ends the parse.
TEST(K700Guide, BadSectionNumbersAndSizes)
{
    Bytes overlong = K700GuideReply(0, 0, {Service(8)}, 2000);
    Bytes pastLoop = K700GuideReply(0, 0, {Service(9), Service(10)});
    pastLoop[27 + 4] = 0xFF;  // the first service's descriptors would run past the section
    struct Case {
        const char* name;
        std::deque<Bytes> replies;
        bool result;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        {"section 300", {K700GuideReply(300, 300, {Service(1)}), K700GuideReply(0, 0, {Service(2)})}, true, {"2"}},
        {"last section 256", {K700GuideReply(0, 256, {Service(1)}), K700GuideReply(0, 0, {Service(2)})}, true, {"2"}},
        {"section size 0", {K700GuideReply(0, 1, {Service(1)}), K700GuideReply(1, 1, {Service(2)}, 0)}, false, {}},
        {"section size 15", {K700GuideReply(0, 0, {Service(1)}, 15)}, true, {}},
        {"section size past the reply", {overlong}, true, {}},
        {"descriptors past the loop", {pastLoop}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator::K700State state;
        state.guideReplies = c.replies;
        LoggedIn k(R_K700VS2, state);
        ASSERT_TRUE(k.ready);
        ExchangeTiming timing = k.receiver().Timing();
        timing.guideWindow = 200ms;
        k.receiver().SetTiming(timing);
        EXPECT_EQ(k.receiver().RefreshProgramGuide(), c.result);
        std::vector<std::string> numbers;
        for (const GuideRow& row : Guide(k.receiver())) numbers.push_back(row.number);
        EXPECT_EQ(numbers, c.numbers);
    }
    // No answer at all.
    LoggedIn k(R_K700VS2);
    ASSERT_TRUE(k.ready);
    k.host.SetFaults({.silent = true});
    EXPECT_FALSE(k.receiver().RefreshProgramGuide());
}

}  // namespace
