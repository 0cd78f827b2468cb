#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace familytest {

// One byte or one big-endian 16-bit word put into an otherwise zero report.
struct Poke {
    size_t offset;
    int value;
    bool word;
};
inline Poke B(size_t offset, int value) { return {offset, value, false}; }
inline Poke W(size_t offset, int value) { return {offset, value, true}; }

// A status field case: the report's pokes, the id and the text expected (row for the tables).
struct FieldCase {
    const char* what;
    std::vector<Poke> pokes;
    int id;
    std::string expected;
    int row = 0;
};

// A report of length zero bytes with the pokes in it; a poke outside the report fails the test.
inline std::vector<uint8_t> Report(size_t length, const std::vector<Poke>& pokes)
{
    std::vector<uint8_t> report(length, 0);
    for (const Poke& p : pokes) {
        EXPECT_LT(p.offset + (p.word ? 1 : 0), length) << "poke outside the report";
        if (p.offset + (p.word ? 1 : 0) >= length) continue;
        if (p.word) {
            report[p.offset] = static_cast<uint8_t>((p.value >> 8) & 0xff);
            report[p.offset + 1] = static_cast<uint8_t>(p.value & 0xff);
        } else {
            report[p.offset] = static_cast<uint8_t>(p.value);
        }
    }
    return report;
}

}  // namespace familytest
