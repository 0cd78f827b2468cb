/*
 * Hands the text unchanged to the socket layer's IPv4 parser.
 */
#include "core/DottedAddress.h"

#include "platform/net/UdpSocket.h"

std::optional<uint32_t> ParseDottedAddress(std::string_view text) { return net::ParseIPv4(text); }
