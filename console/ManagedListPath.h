#pragma once

#include <optional>
#include <string>

// The managed list's file, kManagedListFileName in the per-user application-data folder; nullopt
// when the folder is unknown.
std::optional<std::string> ManagedListPath();
