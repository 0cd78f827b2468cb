/*
 * Computes SHA-1 through OpenSSL's EVP interface. Sha1 and Sha1Context::Digest both end in
 * Sha1Concat, so the result codes and the handling of empty input are decided there alone.
 */
#include "core/Sha1.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "core/SecureWipe.h"

namespace {

// Lets unique_ptr free the context on every return path.
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

int Sha1(uint8_t* output, const void* data, size_t length)
{
    return Sha1Concat(output, data, length, nullptr, 0);
}

int Sha1Concat(uint8_t* output, const void* first, size_t firstLength, const void* second,
               size_t secondLength)
{
    if (firstLength + secondLength == 0) {
        return 1;
    }
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int resultLength = 0;
    // The steps run in order and the first failure skips the rest. An empty run is not passed on,
    // which lets Sha1 give a null second pointer.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1 ||
        (firstLength != 0 && EVP_DigestUpdate(context.get(), first, firstLength) != 1) ||
        (secondLength != 0 && EVP_DigestUpdate(context.get(), second, secondLength) != 1) ||
        EVP_DigestFinal_ex(context.get(), result, &resultLength) != 1 ||
        resultLength != kSha1DigestSize) {
        SecureWipe(result, sizeof result);
        return -1;
    }
    // The caller's buffer is written only once every step has succeeded, so a failure leaves it as
    // it was.
    std::copy(result, result + kSha1DigestSize, output);
    SecureWipe(result, sizeof result);  // may be a round of a key derivation
    return 0;
}

Sha1Context::~Sha1Context() = default;

int Sha1Context::Digest(const void* data, size_t length)
{
    // After an empty input or a failure, digest still holds the previous result, so check the
    // return value before using it.
    return Sha1(digest.data(), data, length);
}
