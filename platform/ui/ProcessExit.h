#pragma once

#include <functional>

namespace ui {

// Ends the process at once with the code (static objects are still destroyed). Tests install a
// handler that records the end instead; callers therefore return normally after the call.
void ExitProcess(int code);

class ScopedExitHandler {
public:
    explicit ScopedExitHandler(std::function<void(int)> handler);
    ~ScopedExitHandler();
    ScopedExitHandler(const ScopedExitHandler&) = delete;
    ScopedExitHandler& operator=(const ScopedExitHandler&) = delete;

private:
    std::function<void(int)> previous_;
};

}  // namespace ui
