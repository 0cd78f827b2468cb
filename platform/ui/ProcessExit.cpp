/*
 * Flushes the open output streams and ends the process with std::exit, unless a ScopedExitHandler
 * is in force, whose function then receives the code instead.
 */
#include "platform/ui/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

namespace ui {
namespace {
std::function<void(int)> handler;
}

void ExitProcess(int code)
{
    if (handler) {
        handler(code);
        return;
    }
    std::fflush(nullptr);
    std::exit(code);
}

ScopedExitHandler::ScopedExitHandler(std::function<void(int)> newHandler) : previous_(std::move(handler))
{
    handler = std::move(newHandler);
}

ScopedExitHandler::~ScopedExitHandler() { handler = std::move(previous_); }

}  // namespace ui
