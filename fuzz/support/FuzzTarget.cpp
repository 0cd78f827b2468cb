/*
 * Keeps the program's list of fuzz targets and aborts the run when a checked property fails.
 */
#include "fuzz/support/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

std::vector<Target>& Targets()
{
    // Built on first call, so registrations from static initialisers work in whichever order the
    // files start.
    static std::vector<Target> targets;
    return targets;
}

bool Register(const char* name, TargetFunction run)
{
    Targets().push_back({name, run});
    return true;
}

void Check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
