/*
 * Runs the current test program again in a private network namespace, beside emulator processes. A
 * probe first tells whether the machine and the emulator allow it; the run then writes a shell
 * script, executes it and reads back the log that the child and the emulators share. The folder
 * must exist and belong to this run alone, since the script and log names are fixed.
 */
#include "tests/console/PrivateNetworkRun.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// A word for the shell, whatever it holds.
std::string Quoted(const std::string& word)
{
    std::string quoted = "'";
    // A single quote closes the word, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::optional<std::string> PrivateNetworkUnavailable(const std::string& emulatorProgram,
                                                     const std::string& personality)
{
    // Makes a namespace for real, since unshare may be installed yet not permitted.
    if (std::system("unshare -r -n true >/dev/null 2>&1") != 0)
        return "this machine cannot make a private network namespace (unshare -r -n)";
    const std::string offered = Quoted(emulatorProgram) + " --help | grep -q '^  " + personality + ":'";
    if (std::system(offered.c_str()) != 0) return "receiver-emulator has no " + personality + " receiver yet";
    return std::nullopt;
}

// The run is a script in the folder, so that no two runs share anything and no word needs more
// than one level of quoting.
PrivateRun RunInPrivateNetwork(const std::string& emulatorProgram, const std::vector<std::vector<std::string>>& emulators,
                               const std::string& childVariable, const std::string& filter,
                               const std::filesystem::path& folder)
{
    const std::string log = Quoted((folder / "run.log").string());
    const std::filesystem::path scriptPath = folder / "run.sh";
    {
        std::ofstream script(scriptPath);
        script << "ip link set lo up || exit 90\nemulators=\n";
        for (const std::vector<std::string>& arguments : emulators) {
            script << Quoted(emulatorProgram);
            for (const std::string& argument : arguments) script << ' ' << Quoted(argument);
            // Each process id is collected so the script can end and await them all.
            script << " >>" << log << " 2>&1 &\nemulators=\"$emulators $!\"\n";
        }
        // The link is resolved here, in this process; inside the script it would name a different
        // program.
        script << childVariable << "=1 XDG_DATA_HOME=" << Quoted(folder.string())
               << " QT_QPA_PLATFORM=offscreen " << Quoted(std::filesystem::read_symlink("/proc/self/exe").string())
               << " --gtest_filter=" << Quoted(filter) << " >>" << log << " 2>&1\nstatus=$?\n"
               << "kill $emulators\nwait $emulators\nexit $status\n";
    }
    PrivateRun run;
    // This is the wait status from std::system, so on Linux an exit code of 1 arrives as 256.
    run.status = std::system(("unshare -r -n sh " + Quoted(scriptPath.string())).c_str());
    std::ifstream file(folder / "run.log");
    std::stringstream output;
    output << file.rdbuf();
    run.log = output.str();
    return run;
}

}  // namespace testsupport
