#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Why a console test cannot run the console against receiver-emulator processes in a private
// network namespace here (no unshare, or the emulator lacks the personality); nothing when it can.
std::optional<std::string> PrivateNetworkUnavailable(const std::string& emulatorProgram,
                                                     const std::string& personality);

// Runs this test program again inside a private network namespace with only loopback up, beside a
// receiver-emulator process for each list of arguments, with the variable set to 1, XDG_DATA_HOME at
// the folder and only the tests of the filter. The emulators are ended when the child ends. Its exit
// status and what it and the emulators printed. Runs in folders of their own may go side by side.
struct PrivateRun {
    int status = -1;
    std::string log;
};
PrivateRun RunInPrivateNetwork(const std::string& emulatorProgram, const std::vector<std::vector<std::string>>& emulators,
                               const std::string& childVariable, const std::string& filter,
                               const std::filesystem::path& folder);

}  // namespace testsupport
