// The loaders over bytes give what their path forms give, on the files the fuzz seeds hold: the key
// files and the managed lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "console/ManagedDeviceList.h"
#include "families/ConfigMessages.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Seeds(const std::string& target)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(FUZZ_DATA_DIR) / "corpus" / target))
        files.push_back(entry.path());
    return files;
}

std::vector<uint8_t> Bytes(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

TEST(LoaderForms, KeyFileBytesCheckAsTheirFileDoes)
{
    std::vector<config::KeyFileResult> seen;
    for (const fs::path& file : Seeds("key_files")) {
        SCOPED_TRACE(file.filename().string());
        std::array<uint8_t, config::kCipherKeySize> fromFile{};
        std::array<uint8_t, config::kCipherKeySize> fromBytes{};
        const config::KeyFileResult result = config::ReadKeyFile(file.string(), fromFile);
        EXPECT_EQ(config::ReadKeyFile(Bytes(file), fromBytes), result);
        EXPECT_EQ(fromBytes, fromFile);
        seen.push_back(result);
    }
    // The seeds hold a good file, a digest that does not match and a file cut short.
    for (config::KeyFileResult result :
         {config::KeyFileResult::Ok, config::KeyFileResult::DigestMismatch, config::KeyFileResult::TooShort})
        EXPECT_NE(std::find(seen.begin(), seen.end(), result), seen.end());
}

TEST(LoaderForms, ManagedListBytesReadAsTheirFileDoes)
{
    for (const fs::path& file : Seeds("managed_list")) {
        SCOPED_TRACE(file.filename().string());
        const ManagedListFile fromFile = LoadManagedList(file.string());
        const ManagedListFile fromBytes = LoadManagedList(std::span<const uint8_t>(Bytes(file)));
        EXPECT_EQ(fromBytes.rows, fromFile.rows);
        EXPECT_EQ(fromBytes.unreadable, fromFile.unreadable);
    }
}

}  // namespace
