#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/ServiceDescription.h"

// The program guide of the K500V and K500VCA: each page the receiver answers holds one service
// description section of the stream it is tuned to (its length L at bytes 8-9, the guide's page
// count at bytes 12-13, the service loop of L - 15 bytes from byte 25). Every read stays inside the
// bytes received.
namespace K500VGuide {

using Service = ServiceDescription::Service;

struct Page {
    std::vector<Service> services;
    uint16_t pageCount = 0;  // pages of the guide, as this page gives it
};

// The services of a page in loop order (ServiceDescription::ParseServiceLoop).
Page ParsePage(std::span<const uint8_t> reply);

}  // namespace K500VGuide
