/*
 * Decodes one program guide page: takes the page count and section length from fixed offsets, then
 * leaves the service loop to the shared parser.
 */
#include "selfcontained/K500VProgramGuide.h"

#include "core/ReportFields.h"

namespace K500VGuide {
namespace {

constexpr size_t kLengthAt = 8;
constexpr size_t kPageCountAt = 12;
constexpr size_t kLoopAt = 25;

}  // namespace

Page ParsePage(std::span<const uint8_t> reply)
{
    const ReportFields r(reply);
    Page page;
    page.pageCount = r.U16(kPageCountAt);
    page.services = ServiceDescription::ParseServiceLoop(reply, kLoopAt, r.U16(kLengthAt));
    return page;
}

}  // namespace K500VGuide
