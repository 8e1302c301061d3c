#pragma once

#include <string>

#include "shell/command.hpp"

namespace korvane::commands {

/// The application's command handler: the one table that maps command names to
/// the functions that answer them. `app_identifier` names the configuration
/// directory. Names outside the table (letter case counted) are not handled.
[[nodiscard]] shell::command_handler command_handler(std::string app_identifier);

} // namespace korvane::commands
