#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The service description sections (table id 0x42, the services of the tuned transport stream)
// that the receivers hand over for their program guides. Every read stays inside the bytes given.
namespace ServiceDescription {

constexpr size_t kNameCharacters = 127;  // what a provider or service name holds at most
constexpr uint8_t kServiceDescriptorTag = 0x48;
// The bytes of a section's length that lie outside its service loop: the 11 header bytes from the
// table id on and the 4-byte CRC.
constexpr unsigned kSectionOverhead = 15;

// A service of a section's loop: its id (the program number), its text (provider + " - " + name,
// and " (CA)" after it when the service is scrambled) and the type of its service descriptor (0
// for a service without one).
struct Service {
    uint16_t id = 0;
    std::string text;
    uint8_t type = 0;
};

// The services of a section of sectionLength bytes whose service loop starts at loopAt in reply,
// in loop order. A length below kSectionOverhead gives none; the loop ends where an entry would
// run past the loop or the bytes given, a descriptor that would run past its entry ends that entry's
// descriptors, and of the descriptors only the service descriptor is read, a later one replacing
// an earlier one.
std::vector<Service> ParseServiceLoop(std::span<const uint8_t> reply, size_t loopAt, unsigned sectionLength);

}  // namespace ServiceDescription

// The service type, provider and service names of a service descriptor (tag, length, service
// type, provider length P, P bytes, service name length N, N bytes), each read only as far as the
// descriptor reaches and cut to kNameCharacters: the provider leaves out every byte of 0x80 or
// more and ends at a zero byte; the service name keeps only printable ASCII (0x20-0x7E). Both
// texts are replaced; the type only when the descriptor holds it. Returns 1.
int ParseServiceDescriptor(std::string& provider, std::string& name, uint8_t& serviceType,
                           std::span<const uint8_t> descriptor);
