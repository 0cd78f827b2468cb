#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The program guide of the K500V and K500VCA: each page the receiver answers holds one service
// description section of the stream it is tuned to (its length L at bytes 8-9, the guide's page
// count at bytes 12-13, the service loop of L - 15 bytes from byte 25). Every read stays inside the
// bytes received.
namespace K500VGuide {

constexpr size_t kNameCharacters = 127;  // what a provider or service name holds at most
constexpr uint8_t kServiceDescriptorTag = 0x48;

// A service of a page: its id (the program number) and its text, provider + " - " + name, and
// " (CA)" after it when the service is scrambled.
struct Service {
    uint16_t id = 0;
    std::string text;
};

struct Page {
    std::vector<Service> services;
    uint16_t pageCount = 0;  // pages of the guide, as this page gives it
};

// The services of a page in loop order. A page whose L is below 15 (0: it holds no section) has
// none; the loop ends where an entry would run past the bytes received, a descriptor that would
// run past its entry ends that entry's descriptors, and of the descriptors only the service
// descriptor (tag 0x48) is read, a later one replacing an earlier one.
Page ParsePage(std::span<const uint8_t> reply);

// The provider and service names of a service descriptor (tag, length, service type, provider
// length P, P bytes, service name length N, N bytes), each read only as far as the descriptor
// reaches and cut to kNameCharacters: the provider leaves out every byte of 0x80 or more and ends
// at a zero byte; the service name keeps only printable ASCII (0x20-0x7E). Both texts are replaced.
void ParseServiceDescriptor(std::string& provider, std::string& name, std::span<const uint8_t> descriptor);

}  // namespace K500VGuide
