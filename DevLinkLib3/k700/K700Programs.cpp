// What a K700 program model tells of the programs it forwards: the details found in each
// program's PMT, and the program guide of the tuned stream from its service description sections.
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/ReportFields.h"
#include "core/ServiceDescription.h"
#include "k700/K700ReceiverBase.h"

namespace {

using ReportText::Decimal;

// The 24 bytes of a plain request and a 4-byte body, which holds the two words the queries below
// write at 2 and 4.
constexpr size_t kQuerySize = 28;
constexpr uint16_t kVideoProgram = 130;
constexpr uint16_t kDataProgram = 131;

constexpr uint16_t kServiceDescriptionTable = 0x42;
constexpr int kGuideReplySize = 1048;
// Byte offsets in the guide reply, counted from its start with the two code bytes included.
constexpr size_t kSectionSizeAt = 10;
constexpr size_t kSectionNumberAt = 12;
constexpr size_t kLastSectionAt = 14;
constexpr size_t kServiceLoopAt = 27;

// Takes offsets as they count in the whole message and shifts them into the body: offset 4 becomes
// body[2]. An offset below 2 would wrap around.
void Put16(std::span<uint8_t> body, size_t offset, uint16_t value)
{
    body[offset - K700Command::kHeaderSize] = static_cast<uint8_t>(value >> 8);
    body[offset - K700Command::kHeaderSize + 1] = static_cast<uint8_t>(value);
}

// A language code of up to three characters, ending at a zero byte.
std::string LanguageText(const ReportFields& r, size_t offset)
{
    std::string text;
    for (size_t i = 0; i < 3 && r.U8(offset + i) != 0; ++i) text.push_back(static_cast<char>(r.U8(offset + i)));
    return text;
}

}  // namespace

// Asks the receiver about each row set to a video or data program and stores the details in that
// row. A query that fails leaves its row as it was and the loop goes on, so true means that the
// model has programs, not that every row was refreshed.
bool K700ReceiverBase::RefreshProgramInfo()
{
    if (!HasParam(VPROGRAM_NUMBER)) return false;
    std::array<uint8_t, kStatusBufferSize> reply{};
    for (int row = 0; row < K700Tables::kRows; ++row) {
        uint16_t type = 0;
        uint16_t number = 0;
        {
            // Held only while the two values are copied, so that other users of the values do not
            // wait for the network exchange below.
            auto lock = LockValues();
            const ParamValue* typeCell = tables.Current(VPROGRAM_TYPE, row);
            const ParamValue* numberCell = tables.Current(VPROGRAM_NUMBER, row);
            type = static_cast<uint16_t>(typeCell ? typeCell->AsShort() : 0);
            // A missing cell counts as 0. The cast restores program numbers above 32767 that come
            // back negative: -25536 becomes 40000.
            number = static_cast<uint16_t>(numberCell ? numberCell->AsShort() : 0);
        }
        if (type != kVideoProgram && type != kDataProgram) continue;
        K700Command request(K700Opcode::ReadVideoPrograms, kQuerySize);
        Put16(request.Body(), 2, type);
        Put16(request.Body(), 4, number);
        int received = 0;
        if (!QuerySigned(request, reply, 0, &received)) continue;
        // The buffer is reused from row to row without being cleared. Cutting the span to the
        // bytes received keeps an earlier program's details out of this row, and the clamp keeps
        // the count within the buffer, as first() requires.
        StoreProgramDetails(row, std::span<const uint8_t>(reply).first(
                                     static_cast<size_t>(std::clamp(received, 0, int{kStatusBufferSize}))));
    }
    return true;
}

bool K700ReceiverBase::StoreProgramDetails(int row, std::span<const uint8_t> reply)
{
    if (!HasParam(VPROGRAM_NUMBER) || row < 0 || row >= K700Tables::kRows) return false;
    // Only what this answer holds: a field beyond a short answer keeps what the row had.
    const ReportFields r(reply);
    auto lock = LockValues();
    // Writes one cell if the answer holds the whole field and the table has the cell; otherwise
    // nothing changes. The text is made by the caller before this check and is simply dropped when
    // the check fails.
    auto store = [&](int id, int cell, size_t offset, size_t size, std::string text) {
        if (!r.Holds(offset, size)) return;
        if (ParamValue* value = tables.Current(id, cell)) value->Set(std::move(text));
    };
    auto word = [&](int id, size_t offset) { store(id, row, offset, 2, Decimal(unsigned{r.U16(offset)})); };
    word(CA_PROGRAM_SCRAMBLED_FLAG, 6);
    word(CA_SYSTEM_ID, 8);
    word(PMT_PID, 10);
    word(PMT_VERSION, 12);
    word(PROGRAM_STREAM_TYPE, 14);
    word(VIDEO_PID, 16);
    word(PCR_PID, 18);
    for (int j = 0; j < K700Tables::kAudioColumns; ++j) {
        // The audio tables are flat: each program row owns kAudioColumns cells in a row, and j
        // picks one of them.
        const int cell = row * K700Tables::kAudioColumns + j;
        const size_t pid = 20 + 2 * static_cast<size_t>(j);
        // PID words fill bytes 20-83 and 4-byte descriptors 84-211, room for 32 streams. Stream 3
        // has its PID at 26, its language at 96-98 and its type at 99.
        const size_t descriptor = 84 + 4 * static_cast<size_t>(j);
        store(AUDIO_PID, cell, pid, 2, Decimal(unsigned{r.U16(pid)}));
        store(AUDIO_PID_LANGUAGE, cell, descriptor, 3, LanguageText(r, descriptor));
        store(AUDIO_TYPE, cell, descriptor + 3, 1, Decimal(unsigned{r.U8(descriptor + 3)}));
    }
    word(TELETEXT_PID, 212);
    store(TELETEXT_PID_LANGUAGE, row, 214, 3, LanguageText(r, 214));
    return true;
}

bool K700ReceiverBase::QueryGuideSection(uint16_t section, std::span<uint8_t> reply)
{
    K700Command request(K700Opcode::ReadProgramGuide, kQuerySize);
    Put16(request.Body(), 2, kServiceDescriptionTable);
    Put16(request.Body(), 4, section);
    // Clears the section read before, so that none of its bytes can be taken for part of this one.
    std::fill(reply.begin(), reply.end(), uint8_t{0});
    return QuerySigned(request, reply, kGuideReplySize);
}

// Collects the guide section by section and then replaces the stored one. A failed query or an
// empty section drops what was gathered, so the stored guide is blanked and the result is false.
// When the window runs out, the sections taken so far are stored and the result stays true.
bool K700ReceiverBase::RefreshProgramGuide()
{
    if (!HasParam(VPROGRAM_NUMBER)) return false;
    const ExchangeTiming timing = Timing();
    const auto start = std::chrono::steady_clock::now();
    bool result = true;
    GuideProgress progress;
    std::array<uint8_t, kGuideReplySize> reply{};
    while (!progress.done) {
        const GuideSection step = QueryGuideSection(progress.next, reply) ? StoreGuideSection(reply, progress)
                                                                          : GuideSection::Empty;
        if (step == GuideSection::Empty) {
            result = false;
            progress.services.clear();
            break;
        }
        // Another section than the one asked for is not read; the receiver is asked again until
        // the window is over.
        if (step == GuideSection::Other) {
            // The window counts from the start of the whole refresh and is tested only after a
            // wrong section; sections that arrive as asked do not end the loop early.
            if (std::chrono::steady_clock::now() - start > timing.guideWindow) break;
            std::this_thread::sleep_for(timing.guideRetryPause);
        }
    }
    StoreGuide(std::move(progress.services));
    return result;
}

K700ReceiverBase::GuideSection K700ReceiverBase::StoreGuideSection(std::span<const uint8_t> reply,
                                                                   GuideProgress& progress)
{
    const ReportFields r(reply);
    const unsigned size = r.U16(kSectionSizeAt);
    const unsigned section = r.U16(kSectionNumberAt);
    const unsigned last = r.U16(kLastSectionAt);
    if (size == 0) return GuideSection::Empty;
    // Both numbers come from the reply, so they are checked against the size of the received set
    // before they index it.
    if (section != progress.next || section >= progress.received.size() || last >= progress.received.size())
        return GuideSection::Other;
    progress.received.set(section);
    // The next section asked for is the first one missing; the guide is whole when every section
    // up to the last has come.
    progress.done = true;
    // With last = 2, taking section 0 moves next to 1, and the missing sections 1 and 2 set done
    // back to false. Once section 2 is in, nothing is missing and done stays true.
    for (unsigned k = 0; k <= last; ++k) {
        if (progress.received.test(k) && k == progress.next) progress.next = static_cast<uint16_t>(k + 1);
        if (!progress.received.test(k)) progress.done = false;
    }
    // A section that claims more bytes than its reply holds is not read.
    const bool whole = kServiceLoopAt + size <= reply.size() + ServiceDescription::kSectionOverhead;
    // The section is already marked as received, so it is passed over and not asked for again. In
    // a 1048-byte reply the size may be at most 1048 - 27 = 1021 plus kSectionOverhead.
    if (!whole) return GuideSection::Taken;
    const std::vector<ServiceDescription::Service> services =
        ServiceDescription::ParseServiceLoop(reply, kServiceLoopAt, size);
    auto lock = LockValues();
    for (const ServiceDescription::Service& service : services) {
        // No break after a match: several rows may forward the same program, and each of them gets
        // the name.
        for (int row = 0; row < K700Tables::kRows; ++row) {
            const ParamValue* number = tables.Current(VPROGRAM_NUMBER, row);
            if (number && static_cast<uint16_t>(number->AsShort()) == service.id)
                tables.Set(PROGRAM_NAME, row, service.text);
        }
        // Services beyond the guide's rows are left out of the guide, but they have already named
        // their program rows above.
        if (progress.services.size() < static_cast<size_t>(K700Tables::kGuideRows))
            progress.services.push_back(service);
    }
    return GuideSection::Taken;
}

void K700ReceiverBase::StoreGuide(std::vector<ServiceDescription::Service> services)
{
    // Sorted by program number, services of one number in the order they came.
    std::stable_sort(services.begin(), services.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // One lock spans all rows, so whoever reads under it sees either the old guide or the new one,
    // not a mix.
    auto lock = LockValues();
    for (int row = 0; row < K700Tables::kGuideRows; ++row) {
        // Rows past the last service are rewritten too, which removes entries of a longer earlier
        // guide: with 3 services, rows from 3 on get the number "0" and an empty name and type.
        const bool filled = static_cast<size_t>(row) < services.size();
        const ServiceDescription::Service* service = filled ? &services[static_cast<size_t>(row)] : nullptr;
        const std::pair<int, std::string> cells[] = {
            {PROGRAM_GUIDE_PROGRAM_NUMBER, filled ? Decimal(unsigned{service->id}) : "0"},
            {PROGRAM_GUIDE_PROGRAM_NAME, filled ? service->text : ""},
            {PROGRAM_GUIDE_PROGRAM_TYPE, filled ? Decimal(unsigned{service->type}) : ""}};
        for (const auto& [id, text] : cells)
            if (ParamValue* cell = tables.Current(id, row)) cell->Set(text);
    }
}
