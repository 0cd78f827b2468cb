#include "console/ManagedListPath.h"

#include <filesystem>

#include "console/ManagedDeviceList.h"
#include "platform/ui/AppData.h"

std::optional<std::string> ManagedListPath()
{
    const std::optional<std::string> folder = ui::AppDataFolder();
    if (!folder || folder->empty()) return std::nullopt;
    return (std::filesystem::path(*folder) / kManagedListFileName).string();
}
