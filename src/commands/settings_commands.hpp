#pragma once
// The settings store's commands over `settings.json` in the configuration directory.

#include <string_view>

#include "commands/settings.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// `get_settings`: the stored record, or the default record when the file is
/// missing or unusable. Never fails; reading applies no limits.
[[nodiscard]] shell::command_result get_settings(std::string_view identifier);

/// `save_settings`: normalizes `record` and replaces the settings file with it.
/// Answers null, or `{"keptUnreadableAs": NAME}` when the file it replaced held no
/// settings the program could read: its bytes were first copied to NAME beside it
/// (`settings.json.broken`, or that name with the time in UTC when it is taken).
[[nodiscard]] shell::command_result save_settings(std::string_view identifier, const settings& record);

} // namespace korvane::commands
