#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Dotted-decimal IPv4 addresses for the dialogs, which do not reach the socket layer themselves:
// exactly four numbers 0-255 separated by points, nothing else; the address in host order.
std::optional<uint32_t> ParseDottedAddress(std::string_view text);
