// The boundary around every command: a failure inside one is shown to the user and ends that
// command alone, so the program, its panes and its key stay as they were.
#pragma once

#include <functional>

namespace platform {

void GuardCommand(const std::function<void()>& command);

}  // namespace platform
