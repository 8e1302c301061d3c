#pragma once

#include <optional>
#include <string>

namespace korvane::app {

/// The whole start sequence: the drafts, services, command handler, context, build,
/// event loop. `start_file` is the absolute path (bytes) of the file the window opens
/// first, if any; `restore_draft` the id of the one draft this process was started to
/// show. Answers the process exit status.
int run(std::optional<std::string> start_file, const std::optional<std::string>& restore_draft = std::nullopt);

} // namespace korvane::app
