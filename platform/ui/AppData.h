#pragma once

#include <optional>
#include <string>

namespace ui {

// The per-user folder for application data: the XDG data home ($XDG_DATA_HOME, by default
// ~/.local/share; Qt's GenericDataLocation). Empty when it cannot be determined.
std::optional<std::string> AppDataFolder();

// Replaces the folder for the lifetime of this object (tests); nullopt means "cannot be determined".
class ScopedAppDataFolder {
public:
    explicit ScopedAppDataFolder(std::optional<std::string> folder);
    ~ScopedAppDataFolder();
    ScopedAppDataFolder(const ScopedAppDataFolder&) = delete;
    ScopedAppDataFolder& operator=(const ScopedAppDataFolder&) = delete;

private:
    bool hadOverride_;
    std::optional<std::string> previous_;
};

}  // namespace ui
