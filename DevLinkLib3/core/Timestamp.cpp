/*
 * Formats a point in time as UTC text with milliseconds, using the system clock when no time is
 * given.
 */
#include "core/Timestamp.h"

#include <cstdio>
#include <ctime>

std::string FormatTimestamp()
{
    return FormatTimestamp(std::chrono::system_clock::now());
}

std::string FormatTimestamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    // floor rounds toward the past, so the milliseconds stay within 0 to 999 before 1970 too: -1
    // ms is second -1 plus 999 ms.
    const auto millis = floor<milliseconds>(when.time_since_epoch());
    const auto secs = floor<seconds>(millis);
    const std::time_t whole = static_cast<std::time_t>(secs.count());
    std::tm utc{};
    if (!gmtime_r(&whole, &utc)) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%d/%02d/%02d %d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>((millis - secs).count()));
    return text;
}
