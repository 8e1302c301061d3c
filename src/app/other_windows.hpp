#pragma once
// Files beyond the first on the command line: each opens in a process of its own.

#include <span>
#include <string>

namespace korvane::app {

/// Starts this very program once per path in `files` (each absolute), in this
/// process's environment less a WebDriver's inspector address, so that each shows
/// its file in a window of its own. A process that cannot be started is reported on
/// standard error; the rest still start.
void open_in_other_windows(std::span<const std::string> files);

} // namespace korvane::app
