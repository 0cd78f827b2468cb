/*
 * Zeroes memory through explicit_bzero, skipping null pointers and empty lengths.
 */
#include "core/SecureWipe.h"

#include <string.h>

void SecureWipe(void* data, size_t length)
{
    if (data != nullptr && length != 0) {
        explicit_bzero(data, length);
    }
}
