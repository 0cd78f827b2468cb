#pragma once

#include <optional>
#include <string>
#include <vector>

// One row of the operator's managed list: the model's display name (or "Unknown"), the
// address, the MAC text (or "Unknown") and the operator's name for it.
struct ManagedDevice {
    std::string type;
    std::string ip;
    std::string mac;
    std::string name;
    bool operator==(const ManagedDevice&) const = default;
};

constexpr const char* kManagedListFileName = "LumaqReceiverList.xml";

// The file in the per-user application-data folder; nullopt when the folder is unknown.
std::optional<std::string> ManagedListPath();

// Reads the rows of a managed-list file in order. A file that is missing or broken gives the
// rows read until then; a missing attribute reads as empty text; a row whose IP is not four
// numbers 0-255 is left out.
std::vector<ManagedDevice> LoadManagedList(const std::string& path);

// Writes the rows as a whole new file: first to a temporary file beside it, then renamed over
// it, so that a failed write leaves the old file as it was. False when nothing was written.
bool SaveManagedList(const std::string& path, const std::vector<ManagedDevice>& rows);
