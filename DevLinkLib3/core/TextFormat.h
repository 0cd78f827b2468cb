#pragma once

#include <string>

// printf-style formatting into a string (numbers in the C locale the console runs in).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
