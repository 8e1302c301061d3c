#pragma once

#include <optional>
#include <string>

namespace korvane::app {

/// The whole start sequence: services, command handler, context, build, event
/// loop. `start_file` is the absolute path (bytes) of the file the window opens
/// first, if any. Answers the process exit status.
int run(std::optional<std::string> start_file);

} // namespace korvane::app
