#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A fuzz target runs one parse step of outside input on the bytes it is given, with no socket, no
// file on disk and no Qt. Each file of fuzz/targets/ defines one with FUZZ_TARGET(name):
//
//     FUZZ_TARGET(key_files)
//     {
//         std::array<uint8_t, config::kCipherKeySize> key{};
//         config::ReadKeyFile(input, key);
//     }
//
// In the fuzz build (FUZZ_LIBFUZZER) the file becomes the libFuzzer program fuzz_<name>; in the
// ordinary build the test program test_fuzz links every target and replays its seeds and its
// regressions, so that an input that once failed keeps being run under the sanitizers.
namespace fuzz {

using TargetFunction = void (*)(std::span<const uint8_t> input);

struct Target {
    std::string name;
    TargetFunction run;
};

// The targets linked into this program, in the order their files registered them.
std::vector<Target>& Targets();
bool Register(const char* name, TargetFunction run);

// A property the target checks beyond the sanitizers (a round trip, a bound): when it does not
// hold, the run stops as a finding, with the text on standard error.
void Check(bool holds, const char* what);

}  // namespace fuzz

#define FUZZ_TARGET_FUNCTION(name) FuzzTarget_##name

#if defined(FUZZ_LIBFUZZER)
#define FUZZ_TARGET(name)                                                                 \
    static void FUZZ_TARGET_FUNCTION(name)(std::span<const uint8_t> input);               \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)               \
    {                                                                                     \
        FUZZ_TARGET_FUNCTION(name)(std::span<const uint8_t>(data, size));                 \
        return 0;                                                                         \
    }                                                                                     \
    static void FUZZ_TARGET_FUNCTION(name)(std::span<const uint8_t> input)
#else
#define FUZZ_TARGET(name)                                                                              \
    static void FUZZ_TARGET_FUNCTION(name)(std::span<const uint8_t> input);                            \
    [[maybe_unused]] static const bool fuzzTargetRegistered_##name =                                   \
        fuzz::Register(#name, FUZZ_TARGET_FUNCTION(name));                                             \
    static void FUZZ_TARGET_FUNCTION(name)(std::span<const uint8_t> input)
#endif
