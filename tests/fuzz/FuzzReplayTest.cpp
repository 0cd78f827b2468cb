// Every fuzz target run as the ordinary build runs it, under its sanitizers: the empty input and a
// datagram's worth of 0xFF, each seed of fuzz/corpus/<target>/ and each input of
// fuzz/regressions/<target>/ (one case per input, named after its file: a regression keeps the
// name of the fault it found).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/support/FuzzTarget.h"

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string target;
    std::string kind;  // "corpus" or "regressions"
    fs::path file;
};

// The inputs of every folder of kind; a folder's name is its target's.
std::vector<Input> Inputs(const std::string& kind)
{
    std::vector<Input> inputs;
    const fs::path root = fs::path(FUZZ_DATA_DIR) / kind;
    if (!fs::is_directory(root)) return inputs;
    for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
        if (!folder.is_directory()) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
            if (entry.is_regular_file()) inputs.push_back({folder.path().filename().string(), kind, entry.path()});
    }
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.file < b.file; });
    return inputs;
}

std::vector<uint8_t> ReadInput(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

const fuzz::Target& TargetNamed(const std::string& name)
{
    for (const fuzz::Target& target : fuzz::Targets())
        if (target.name == name) return target;
    throw std::runtime_error("no fuzz target " + name);
}

std::string CaseName(const testing::TestParamInfo<Input>& info)
{
    std::string name = info.param.target + "_" + info.param.file.filename().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

TEST(FuzzTargets, EveryTargetTakesTheEmptyInputAndAFullDatagramOfOnes)
{
    ASSERT_FALSE(fuzz::Targets().empty());
    const std::vector<uint8_t> ones(1500, 0xFF);
    for (const fuzz::Target& target : fuzz::Targets()) {
        SCOPED_TRACE(target.name);
        target.run({});
        target.run(ones);
    }
}

TEST(FuzzTargets, EveryTargetHasSeeds)
{
    for (const fuzz::Target& target : fuzz::Targets()) {
        const fs::path folder = fs::path(FUZZ_DATA_DIR) / "corpus" / target.name;
        EXPECT_TRUE(fs::is_directory(folder) && !fs::is_empty(folder)) << target.name;
    }
}

class FuzzInput : public testing::TestWithParam<Input> {};

TEST_P(FuzzInput, RunsWithoutAFinding)
{
    const std::vector<uint8_t> bytes = ReadInput(GetParam().file);
    TargetNamed(GetParam().target).run(bytes);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzInput, testing::ValuesIn(Inputs("corpus")), CaseName);
INSTANTIATE_TEST_SUITE_P(Regressions, FuzzInput, testing::ValuesIn(Inputs("regressions")), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzInput);

}  // namespace
