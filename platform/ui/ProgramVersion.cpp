/*
 * Packs the build's four version numbers into two words of 16-bit halves; major 2, minor 5 gives
 * 0x00020005.
 */
#include "platform/ui/ProgramVersion.h"

#ifndef PROGRAM_VERSION_MAJOR
#error "the build defines PROGRAM_VERSION_MAJOR, _MINOR, _PATCH and _TWEAK"
#endif

namespace ui {

ProgramVersion BuildVersion()
{
    return ProgramVersion{(uint32_t{PROGRAM_VERSION_MAJOR} << 16) | uint32_t{PROGRAM_VERSION_MINOR},
                          (uint32_t{PROGRAM_VERSION_PATCH} << 16) | uint32_t{PROGRAM_VERSION_TWEAK}};
}

}  // namespace ui
