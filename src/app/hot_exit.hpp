#pragma once
// The session ends (SIGTERM at logout or shutdown, SIGHUP when the terminal goes,
// SIGINT from Ctrl+C): the program ends at once, without a question, and keeps the
// unsaved changes as a draft for the next start.

#include <functional>

namespace korvane::app {

/// From now on SIGTERM, SIGHUP and SIGINT, taken on the main loop, call `keep_draft`
/// and then end the process with status 0.
void end_at_once_on_signals(std::function<void()> keep_draft);

} // namespace korvane::app
