/*
 * Answers where per-user application data lives, from Qt unless a scoped override is in force;
 * nested overrides must end in reverse order, as each restores what it found.
 */
#include "platform/ui/AppData.h"

#include <QStandardPaths>

namespace ui {
namespace {
// Kept apart from the folder, since an override may itself be nullopt.
bool overridden = false;
std::optional<std::string> overrideFolder;
}  // namespace

std::optional<std::string> AppDataFolder()
{
    if (overridden) return overrideFolder;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

ScopedAppDataFolder::ScopedAppDataFolder(std::optional<std::string> folder)
    : hadOverride_(overridden), previous_(overrideFolder)
{
    overridden = true;
    overrideFolder = std::move(folder);
}

ScopedAppDataFolder::~ScopedAppDataFolder()
{
    overridden = hadOverride_;
    overrideFolder = previous_;
}

}  // namespace ui
