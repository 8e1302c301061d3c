#pragma once

#include <optional>
#include <string>

#include "shell/command.hpp"

namespace korvane::commands {

/// The application's command handler: the one table that maps command names to
/// the functions that answer them. `app_identifier` names the configuration
/// directory. `start_path` is the absolute path (bytes) of the file named on the
/// command line, which `take_start_file` hands to the page once. Names outside the
/// table (letter case counted) are not handled.
[[nodiscard]] shell::command_handler command_handler(std::string app_identifier,
                                                     std::optional<std::string> start_path = std::nullopt);

} // namespace korvane::commands
