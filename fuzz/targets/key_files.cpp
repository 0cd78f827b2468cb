// Output-encryption key files (".csk") through the in-memory check.
#include <algorithm>
#include <array>

#include "core/SecureWipe.h"
#include "families/ConfigMessages.h"
#include "fuzz/support/FuzzTarget.h"

FUZZ_TARGET(key_files)
{
    std::array<uint8_t, config::kCipherKeySize> key{};
    const config::KeyFileResult result = config::ReadKeyFile(input, key);
    fuzz::Check(result != config::KeyFileResult::CannotOpen, "bytes are always there to read");
    // Holds in one direction only: TooShort requires fewer than kKeyFileSize bytes, but a short
    // input with another result passes here.
    fuzz::Check(result != config::KeyFileResult::TooShort || input.size() < config::kKeyFileSize,
                "only a short file is too short");
    // The comparison reads key.size() bytes of the input with no bound of its own, so it relies on
    // Ok meaning that they exist.
    if (result == config::KeyFileResult::Ok)
        fuzz::Check(std::equal(key.begin(), key.end(), input.begin()), "the key is the file's first 64 bytes");
    SecureWipe(key.data(), key.size());
}
