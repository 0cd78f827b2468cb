/*
 * Tries the installed German locale names first, and otherwise compiles one into a temporary
 * folder that later calls and runs reuse.
 */
#include "tests/support/Locale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

bool UseCommaDecimalLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name)) return true;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "receiver-console-test-locales";
    std::filesystem::create_directories(folder);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // A locale that is there counts even when localedef exits with an error, as it can after mere
    // warnings.
    if (!std::filesystem::exists(folder / "de_DE.UTF-8") && std::system(command.c_str()) != 0 &&
        !std::filesystem::exists(folder / "de_DE.UTF-8"))
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return ok;
}

}  // namespace testsupport
