#pragma once

#include <chrono>
#include <string>

// The time as the receivers' status texts show it: UTC, "2021/03/05 7:08:09.045"
// (year, month and day padded, the hour not, milliseconds in three digits).
std::string FormatTimestamp();
std::string FormatTimestamp(std::chrono::system_clock::time_point when);
