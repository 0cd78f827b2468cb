#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t kSha1DigestSize = 20;

// SHA-1 (FIPS 180-1) of length bytes of data, written to output (20 bytes) as five big-endian
// words. Answers 0; answers 1 for an empty input and leaves output untouched; answers -1 if
// the crypto library fails (it does only when out of memory), output untouched.
int Sha1(uint8_t* output, const void* data, size_t length);

// SHA-1 of two runs of bytes, the first followed by the second, without joining them in a
// buffer. Same results as Sha1 for the total length.
int Sha1Concat(uint8_t* output, const void* first, size_t firstLength, const void* second,
               size_t secondLength);

// SHA-1 as a small object: the result of the last Digest stays in digest.
class Sha1Context {
public:
    Sha1Context() = default;
    virtual ~Sha1Context();
    Sha1Context(const Sha1Context&) = default;
    Sha1Context& operator=(const Sha1Context&) = default;

    // Same computation and results as Sha1; the digest goes to `digest`.
    int Digest(const void* data, size_t length);

    std::array<uint8_t, kSha1DigestSize> digest{};
};
