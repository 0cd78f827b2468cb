#pragma once

#include <cstdint>

namespace ui {

// The program's version from the build: the high and low 16 bits of mostSignificant are the
// major and minor numbers, those of leastSignificant the patch and tweak numbers.
struct ProgramVersion {
    uint32_t mostSignificant = 0;
    uint32_t leastSignificant = 0;
};

ProgramVersion BuildVersion();

}  // namespace ui
