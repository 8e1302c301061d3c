#pragma once

#include "shell/command.hpp"

namespace korvane::commands {

/// The application's command handler: the one table that maps command names to
/// the functions that answer them.
[[nodiscard]] shell::command_handler command_handler();

} // namespace korvane::commands
