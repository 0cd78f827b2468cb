// The program information and the program guide of the K500V and K500VCA.
#include <optional>
#include <vector>

#include "core/ReportFields.h"
#include "families/ConfigMessages.h"
#include "selfcontained/K500VProgramGuide.h"
#include "selfcontained/K500VTwin.h"

namespace {

constexpr int kGuidePageType = 0x42;

// A ProgramInfoRecord of the program list: 112 bytes, 12 of them.
constexpr size_t kRecordLength = 112;
constexpr int kRecords = 12;
constexpr size_t kAudioPidsAt = 16;       // 16 words
constexpr size_t kAudioLanguagesAt = 48;  // 16 times three characters and the audio type
constexpr size_t kLanguageLength = 3;

}  // namespace

std::optional<int> K500VTwin::ProgramRowOf(uint16_t number) const
{
    for (int row = 0; row < K500VTables::kProgramRows; ++row) {
        const ParamValue* cell = tables.vprogramNumberValues.Current(row);
        if (cell && cell->IsValid() && static_cast<uint16_t>(cell->AsShort()) == number) return row;
    }
    return std::nullopt;
}

bool K500VTwin::RefreshProgramInfo()
{
    std::array<uint8_t, kProgramListRequestLength> request{};
    PutU16(request, 0, config::kReadType);
    std::array<uint8_t, kProgramListReplyLength> reply{};
    if (QuerySigned(CommandChannel::ProgramList, request, reply, kProgramListReplyLength) !=
            ExchangeResult::Answered ||
        !StoreProgramList(reply))
        return false;
    RefreshProgramGuide();
    return true;
}

bool K500VTwin::StoreProgramList(std::span<const uint8_t> reply)
{
    if (reply.size() != static_cast<size_t>(kProgramListReplyLength)) return false;
    {
        auto values = LockValues();
        const ReportFields r(reply);
        for (int record = 0; record < kRecords; ++record) {
            const size_t at = kRecordLength * static_cast<size_t>(record);
            // A number that several rows hold fills the first of them.
            const std::optional<int> row = ProgramRowOf(r.U16(at));
            if (!row) continue;
            const std::pair<TableColumn*, size_t> words[] = {
                {&tables.caScrambledFlagValues, 2}, {&tables.caSystemIdValues, 4},  {&tables.pmtPidValues, 6},
                {&tables.pmtVersionValues, 8},      {&tables.streamTypeValues, 10}, {&tables.elementaryPidValues, 12},
                {&tables.pcrPidValues, 14}};
            for (const auto& [column, offset] : words)
                column->Current(*row)->Set(ReportText::Decimal(unsigned{r.U16(at + offset)}));
            for (int k = 0; k < K500VTables::kAudioColumns; ++k) {
                const int cell = *row * K500VTables::kAudioCells + k;
                const size_t language = at + kAudioLanguagesAt + 4 * static_cast<size_t>(k);
                std::string code;
                for (size_t i = 0; i < kLanguageLength && r.U8(language + i) != 0; ++i)
                    code.push_back(static_cast<char>(r.U8(language + i)));
                tables.audioPidValues.Current(cell)->Set(
                    ReportText::Decimal(unsigned{r.U16(at + kAudioPidsAt + 2 * static_cast<size_t>(k))}));
                tables.audioLanguageValues.Current(cell)->Set(code);
                tables.audioTypeValues.Current(cell)->Set(
                    ReportText::Decimal(unsigned{r.U8(language + kLanguageLength)}));
            }
        }
    }
    return true;
}

bool K500VTwin::RefreshProgramGuide()
{
    const uint64_t refresh = ++guideRefreshes_;
    // The pages are asked for first (the sockets lock comes before the values lock), then the
    // services go into the tables.
    std::vector<K500VGuide::Service> services;
    int pages = 1;
    for (int page = 0; page < pages && page < kGuidePageLimit; ++page) {
        std::array<uint8_t, kGuideRequestLength> request{};
        PutU16(request, 0, kGuidePageType);
        PutU16(request, 2, page);
        std::array<uint8_t, kStatusBufferSize> reply{};
        int received = 0;
        const ExchangeResult result = QuerySigned(CommandChannel::ProgramGuide, request, reply, 0, &received);
        // A refresh in the background that gave way has the guide in part: the rows keep theirs.
        if (result == ExchangeResult::GaveWay) return false;
        if (result != ExchangeResult::Answered || received < 0) break;
        K500VGuide::Page parsed =
            K500VGuide::ParsePage(std::span<const uint8_t>(reply.data(), static_cast<size_t>(received)));
        services.insert(services.end(), std::make_move_iterator(parsed.services.begin()),
                        std::make_move_iterator(parsed.services.end()));
        pages = parsed.pageCount;
    }
    auto values = LockValues();
    // A refresh that started after this one and stored first read the guide later, maybe while this
    // one waited for the sockets between its pages: the rows keep that newer guide.
    if (refresh < storedGuide_) return true;
    storedGuide_ = refresh;
    StoreGuide(services);
    return true;
}

void K500VTwin::StoreGuide(const std::vector<K500VGuide::Service>& services)
{
    auto values = LockValues();
    int guideRow = 0;
    for (const K500VGuide::Service& service : services) {
        // Every row of the service's program takes its name, also past the guide's last row.
        for (int row = 0; row < K500VTables::kProgramRows; ++row) {
            const ParamValue* number = tables.vprogramNumberValues.Current(row);
            if (number->IsValid() && static_cast<uint16_t>(number->AsShort()) == service.id)
                tables.programNameValues.Current(row)->Set(service.text);
        }
        if (guideRow >= K500VTables::kGuideRows) continue;
        tables.guideProgramNumberValues.Current(guideRow)->Set(ReportText::Decimal(unsigned{service.id}));
        tables.guideProgramNameValues.Current(guideRow)->Set(service.text);
        ++guideRow;
    }
    for (; guideRow < K500VTables::kGuideRows; ++guideRow) {
        tables.guideProgramNumberValues.Current(guideRow)->Set("0");
        tables.guideProgramNameValues.Current(guideRow)->Set("");
    }
}
