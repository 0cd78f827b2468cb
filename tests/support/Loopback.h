#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// A loopback address of its own for each receiver in a test: 127.X.Y.Z, where X is taken from
// the process id so that test programs running side by side never share an address.
uint32_t NextLoopbackAddress();
std::string NextLoopbackText();

}  // namespace testsupport
