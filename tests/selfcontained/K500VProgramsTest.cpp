// The program information and the program guide of the K500V and K500VCA: guide pages taken apart
// byte by byte, and both refreshes against the emulator.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "selfcontained/K500VProgramGuide.h"
#include "tests/selfcontained/K500VRig.h"

namespace {

using emulator::K500VPersonality;
using emulator::K500VState;
using k500vtest::Console;
using k500vtest::Host;
using k500vtest::kK500VCACode;
using k500vtest::kK500VCode;
using Bytes = std::vector<uint8_t>;

constexpr int kTries = 4;
constexpr int kGuideRows = 300;

Bytes ServiceDescriptor(const std::string& provider, const std::string& name)
{
    Bytes d = {0x48, 0, 0x01, static_cast<uint8_t>(provider.size())};
    d.insert(d.end(), provider.begin(), provider.end());
    d.push_back(static_cast<uint8_t>(name.size()));
    d.insert(d.end(), name.begin(), name.end());
    d[1] = static_cast<uint8_t>(d.size() - 2);
    return d;
}

// An entry of a service loop: the service id, the free-CA bit and the descriptors (their length is
// the given one, or the descriptors' own).
Bytes Entry(uint16_t id, bool scrambled, const Bytes& descriptors, std::optional<size_t> length = std::nullopt)
{
    const size_t d = length.value_or(descriptors.size());
    Bytes e = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0xfc,
               static_cast<uint8_t>(0x80 | (scrambled ? 0x10 : 0) | ((d >> 8) & 0x0f)), static_cast<uint8_t>(d)};
    e.insert(e.end(), descriptors.begin(), descriptors.end());
    return e;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A guide page holding the loop: L (the loop's own, 15 more than its length, unless given) at 8,
// the page count at 12, the loop from 25, four check-sum bytes after it.
Bytes Page(const Bytes& loop, uint16_t pages, std::optional<unsigned> length = std::nullopt)
{
    const unsigned l = length.value_or(static_cast<unsigned>(15 + loop.size()));
    Bytes page(25, 0);
    page[8] = static_cast<uint8_t>(l >> 8);
    page[9] = static_cast<uint8_t>(l);
    page[12] = static_cast<uint8_t>(pages >> 8);
    page[13] = static_cast<uint8_t>(pages);
    return page + loop + Bytes(4, 0);
}

using Services = std::vector<std::pair<uint16_t, std::string>>;

Services Of(const K500VGuide::Page& page)
{
    Services services;
    for (const K500VGuide::Service& s : page.services) services.emplace_back(s.id, s.text);
    return services;
}

TEST(K500VGuidePage, ServicesAndTheirNames)
{
    const Bytes cut = ServiceDescriptor("P", "N");  // its first five bytes stand in an entry of five
    struct Case {
        const char* what;
        Bytes page;
        Services services;
    };
    const Case cases[] = {
        {"provider and name", Page(Entry(10, false, ServiceDescriptor("Prov", "News")), 1), {{10, "Prov - News"}}},
        {"a scrambled service", Page(Entry(11, true, ServiceDescriptor("Prov", "Films")), 1),
         {{11, "Prov - Films (CA)"}}},
        {"no service descriptor", Page(Entry(12, false, {0x4A, 2, 1, 2}), 1), {{12, " - "}}},
        {"a byte of 0x80 or more is left out of the provider",
         Page(Entry(13, false, ServiceDescriptor("Caf\xE9 TV", "Caf\xE9")), 1), {{13, "Caf TV - Caf"}}},
        {"a control character stays in the provider, not in the name",
         Page(Entry(14, false, ServiceDescriptor("A\x07" "B", "N\x07M")), 1), {{14, "A\x07" "B - NM"}}},
        {"a zero byte ends the provider", Page(Entry(15, false, ServiceDescriptor(std::string("AB\0CD", 5), "N")), 1),
         {{15, "AB - N"}}},
        {"a later service descriptor replaces an earlier one",
         Page(Entry(16, false, ServiceDescriptor("P1", "N1") + ServiceDescriptor("P2", "N2")), 1), {{16, "P2 - N2"}}},
        {"a provider holds 127 characters", Page(Entry(17, false, ServiceDescriptor(std::string(130, 'p'), "N")), 1),
         {{17, std::string(127, 'p') + " - N"}}},
        {"a name holds 127 characters", Page(Entry(17, false, ServiceDescriptor("P", std::string(200, 'n'))), 1),
         {{17, "P - " + std::string(127, 'n')}}},
        {"a descriptor running past its entry is not read",
         Page(Entry(18, false, Bytes(cut.begin(), cut.begin() + 5)) + Entry(19, false, ServiceDescriptor("Q", "M")), 1),
         {{18, " - "}, {19, "Q - M"}}},
        {"a provider length running past the descriptor", Page(Entry(20, false, {0x48, 3, 1, 50, 'A'}), 1),
         {{20, "A - "}}},
        {"an entry running past the received bytes ends the page",
         [] {
             const Bytes loop =
                 Entry(21, false, ServiceDescriptor("P", "N")) + Entry(22, false, ServiceDescriptor("Q", "M"));
             Bytes page = Page(loop, 1);
             page.resize(page.size() - 6);  // the check sum and the last two bytes of the second entry
             return page;
         }(),
         {{21, "P - N"}}},
        {"L below 15", Page(Entry(23, false, ServiceDescriptor("P", "N")), 1, 14), {}},
        {"L = 0: no section", Page({}, 1, 0), {}},
        {"a page cut before its loop", Bytes(20, 0xff), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const K500VGuide::Page page = K500VGuide::ParsePage(c.page);
        EXPECT_EQ(Of(page), c.services);
    }
    EXPECT_EQ(K500VGuide::ParsePage(Page({}, 65535, 0)).pageCount, 65535);
}

K500VState::Service NamedService(uint16_t id, bool scrambled = false)
{
    K500VState::Service service;
    service.id = id;
    service.provider = "Sat";
    service.name = "Service " + std::to_string(id);
    service.scrambled = scrambled;
    return service;
}

// The guide pages asked for, by page number.
std::vector<int> PagesAsked(const Host& host)
{
    std::vector<int> pages;
    for (const emulator::LoggedDatagram& d : host.Log(K500VPersonality::kGuidePort))
        pages.push_back(d.bytes.at(2) << 8 | d.bytes.at(3));
    return pages;
}

std::string GuideNumber(Console& console, int row)
{
    return console.receiver->GetTableValue(PROGRAM_GUIDE_PROGRAM_NUMBER, row, false)->Text();
}
std::string GuideName(Console& console, int row)
{
    return console.receiver->GetTableValue(PROGRAM_GUIDE_PROGRAM_NAME, row, false)->Text();
}

// The content read ends with the guide: a page at a time, as many as each page says; the services
// fill the guide rows and name every program row of their number; a later, shorter guide clears the
// rows past its services.
TEST(K500VProgramGuide, PagesFillTheGuideAndNameThePrograms)
{
    K500VState own;
    for (uint16_t id = 1; id <= 20; ++id) own.services.push_back(NamedService(id, id == 3));
    own.programs[0].number = 3;
    own.programs[1].number = 20;
    own.programs[4].number = 3;
    own.programs[5].number = 99;
    Host host(kK500VCACode, own);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    host.device->ClearLog();
    ASSERT_TRUE(console.receiver->ReadConfiguration());

    EXPECT_EQ(PagesAsked(host), (std::vector<int>{0, 1, 2}));
    for (int row = 0; row < 20; ++row) {
        EXPECT_EQ(GuideNumber(console, row), std::to_string(row + 1));
        EXPECT_EQ(GuideName(console, row), "Sat - Service " + std::to_string(row + 1) + (row == 2 ? " (CA)" : ""));
    }
    EXPECT_EQ(GuideNumber(console, 20), "0");
    EXPECT_EQ(GuideName(console, 20), "");
    EXPECT_EQ(console.Cell(PROGRAM_NAME, 0), "Sat - Service 3 (CA)");
    EXPECT_EQ(console.Cell(PROGRAM_NAME, 4), "Sat - Service 3 (CA)");
    EXPECT_EQ(console.Cell(PROGRAM_NAME, 1), "Sat - Service 20");
    EXPECT_FALSE(console.receiver->GetTableValue(PROGRAM_NAME, 5, false)->IsValid());
    EXPECT_FALSE(console.receiver->IsDirty(PROGRAM_NAME));

    host.With([](K500VPersonality& p) { p.Own().services.resize(5); });
    EXPECT_TRUE(console.receiver->RefreshProgramGuide());
    EXPECT_EQ(GuideNumber(console, 4), "5");
    for (int row = 5; row < kGuideRows; ++row) {
        EXPECT_EQ(GuideNumber(console, row), "0");
        EXPECT_EQ(GuideName(console, row), "");
    }
}

// Pages as they stand: one without a section still counts; an unanswered page ends the guide with
// what was read; a page count of 65535 is read as the 256 pages a guide can have at most.
TEST(K500VProgramGuide, PageCountsAndPagesThatHoldNothing)
{
    const Bytes first = Entry(7, false, ServiceDescriptor("P", "Seven"));
    const Bytes second = Entry(8, false, ServiceDescriptor("P", "Eight"));
    struct Case {
        const char* what;
        std::vector<Bytes> pages;
        bool repeatLast;
        int asked;
        std::vector<std::string> numbers;  // of the guide rows that hold a service
    };
    const Case cases[] = {
        {"a page with L = 0", {Page({}, 3, 0), Page(first, 3), Page(second, 3)}, false, 3, {"7", "8"}},
        {"the third of three pages unanswered", {Page(first, 3), Page(second, 3)}, false, 2 + kTries, {"7", "8"}},
        {"65535 pages", {Page(first, 65535)}, true, 256, std::vector<std::string>(256, "7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K500VState own;
        own.guidePages = c.pages;
        own.repeatLastGuidePage = c.repeatLast;
        Host host(kK500VCode, own);
        Console console(host);
        ASSERT_TRUE(console.loggedIn);
        host.device->ClearLog();
        EXPECT_TRUE(console.receiver->RefreshProgramGuide());
        EXPECT_EQ(host.Received(K500VPersonality::kGuidePort), c.asked);
        for (size_t row = 0; row < kGuideRows; ++row)
            EXPECT_EQ(GuideNumber(console, static_cast<int>(row)), row < c.numbers.size() ? c.numbers[row] : "0")
                << row;
    }
}

// The guide holds the first 300 services; a program of a service past them is still named.
TEST(K500VProgramGuide, ServicesPastThreeHundredStillNameTheirPrograms)
{
    K500VState own;
    for (uint16_t id = 1001; id <= 1305; ++id) own.services.push_back(NamedService(id));
    own.servicesPerPage = 40;
    own.programs[7].number = 1302;
    Host host(kK500VCode, own);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    host.device->ClearLog();
    ASSERT_TRUE(console.receiver->ReadConfiguration());
    EXPECT_EQ(host.Received(K500VPersonality::kGuidePort), 8);
    EXPECT_EQ(GuideNumber(console, 0), "1001");
    EXPECT_EQ(GuideNumber(console, 299), "1300");
    EXPECT_EQ(console.Cell(PROGRAM_NAME, 7), "Sat - Service 1302");
}

// Each record of the program list fills the first row of its program number (unsigned: 40000 too),
// then the guide is read; rows no record names keep what they held.
TEST(K500VProgramInfo, RecordsFillTheRowsOfTheirPrograms)
{
    K500VState own;
    K500VState::Service film = NamedService(40000, true);
    film.caSystemId = 0x0500;
    film.pmtPid = 100;
    film.pmtVersion = 3;
    film.streamType = 2;
    film.videoPid = 101;
    film.pcrPid = 102;
    film.audio = {{4096, "eng", 3}, {4097, "de", 1}};
    K500VState::Service news = NamedService(5);
    news.pmtPid = 200;
    own.services = {film, news};
    own.programs[2].number = 40000;
    own.programs[3].number = 5;
    own.programs[6].number = 40000;
    Host host(kK500VCACode, own);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());
    host.device->ClearLog();

    ASSERT_TRUE(console.receiver->RefreshProgramInfo());
    const std::pair<int, const char*> row2[] = {{CA_PROGRAM_SCRAMBLED_FLAG, "1"}, {CA_SYSTEM_ID, "1280"},
                                                {PMT_PID, "100"},                 {PMT_VERSION, "3"},
                                                {PROGRAM_STREAM_TYPE, "2"},       {DATA_PID, "101"},
                                                {VIDEO_PID, "101"},               {PCR_PID, "102"}};
    for (const auto& [id, text] : row2) EXPECT_EQ(console.Cell(id, 2), text) << ReceiverParamName(id);
    auto audio = [&](int id, int row, int column) {
        return console.receiver->GetSubTableValue(id, row, column, false)->Text();
    };
    EXPECT_EQ(audio(AUDIO_PID, 2, 0), "4096");
    EXPECT_EQ(audio(AUDIO_PID_LANGUAGE, 2, 0), "eng");
    EXPECT_EQ(audio(AUDIO_TYPE, 2, 0), "3");
    EXPECT_EQ(audio(AUDIO_PID_LANGUAGE, 2, 1), "de");
    EXPECT_EQ(audio(AUDIO_PID, 2, 2), "0");
    EXPECT_EQ(console.Cell(PMT_PID, 3), "200");
    EXPECT_FALSE(console.receiver->GetTableValue(PMT_PID, 6, false)->IsValid());  // 40000 filled row 2 only
    EXPECT_EQ(console.Cell(PROGRAM_NAME, 6), "Sat - Service 40000 (CA)");
    EXPECT_EQ(host.Received(K500VPersonality::kGuidePort), 1);
}

// A program list one byte short changes nothing and asks for no guide.
TEST(K500VProgramInfo, ShortListChangesNothing)
{
    K500VState own;
    own.services = {NamedService(5)};
    own.programs[0].number = 5;
    Host host(kK500VCode, own);
    Console console(host);
    ASSERT_TRUE(console.loggedIn);
    ASSERT_TRUE(console.receiver->ReadConfiguration());
    host.device->SetFaults(K500VPersonality::kProgramListPort, {.lengthDelta = -1});
    host.device->ClearLog();
    EXPECT_FALSE(console.receiver->RefreshProgramInfo());
    EXPECT_EQ(host.Received(K500VPersonality::kProgramListPort), kTries);
    EXPECT_EQ(host.Received(K500VPersonality::kGuidePort), 0);
    EXPECT_FALSE(console.receiver->GetTableValue(PMT_PID, 0, false)->IsValid());
}

}  // namespace
