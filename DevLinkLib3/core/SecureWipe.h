#pragma once

#include <cstddef>

// Overwrites a buffer that held key material or a password with zeros. Unlike memset the
// compiler may not drop it because the buffer is not read afterwards.
void SecureWipe(void* data, size_t length);
