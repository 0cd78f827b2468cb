#pragma once

// The operator's managed list of receivers and its file; without Qt (the console library's
// ManagedListPath says where the file lives).

#include <cstdint>
#include <optional>
#include <span>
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
// Where a file that could not be read is moved before the list is written again.
constexpr const char* kUnreadableListSuffix = ".bad";

struct ManagedListFile {
    std::vector<ManagedDevice> rows;
    // The file exists but gave no list: unreadable, larger or with more elements than a list
    // file can have, not well-formed XML, or without the RECEIVERS root.
    bool unreadable = false;
};

// Reads the rows of a managed-list file in order. A missing file gives no rows. A missing
// attribute reads as empty text; an IP text that is not an address is kept as it stands.
ManagedListFile LoadManagedList(const std::string& path);
// The rows of a list file's bytes (the path form reads the file and hands its bytes here).
ManagedListFile LoadManagedList(std::span<const uint8_t> contents);

// Writes the rows as a whole new file: first to a temporary file beside it, then renamed over
// it, so that a failed write leaves the old file as it was. False when nothing was written.
bool SaveManagedList(const std::string& path, const std::vector<ManagedDevice>& rows);

// Moves the file at path aside to path + kUnreadableListSuffix (replacing an older one); true
// when it is no longer at path.
bool SetAsideManagedList(const std::string& path);
