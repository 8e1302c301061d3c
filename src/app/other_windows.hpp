#pragma once
// Files beyond the first on the command line, and drafts beyond the one this window
// shows: each opens in a process of its own, the drafts one after another.

#include <span>
#include <string>

namespace korvane::app {

/// Starts this very program once per path in `files` (each absolute), in this
/// process's environment less a WebDriver's inspector address, so that each shows
/// its file in a window of its own. A process that cannot be started is reported on
/// standard error; the rest still start.
void open_in_other_windows(std::span<const std::string> files);

/// Starts this very program once, as `open_in_other_windows` does, to show the first
/// draft of `drafts` in a window of its own; that window starts the next once it is
/// shown, and so on. Nothing is started for no drafts.
void restore_one_after_another(std::span<const std::string> drafts);

} // namespace korvane::app
