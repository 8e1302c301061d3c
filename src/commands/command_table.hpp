#pragma once

#include <memory>
#include <optional>
#include <string>

#include "commands/start_file.hpp"
#include "commands/unsaved_text.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// The application's command handler: the one table that maps command names to
/// the functions that answer them. `app_identifier` names the configuration
/// directory. `start_path` is the absolute path (bytes) of the file named on the
/// command line, which `take_start_file` hands to the page once. Names outside the
/// table (letter case counted) are not handled.
[[nodiscard]] shell::command_handler command_handler(std::string app_identifier,
                                                     std::optional<std::string> start_path = std::nullopt);

/// The handler as above, handing `start` to the page and keeping unsaved text in
/// `unsaved_text`, which the caller shares (the draft writer reads it).
[[nodiscard]] shell::command_handler command_handler(std::string app_identifier, start_file start,
                                                     std::shared_ptr<unsaved_text_store> unsaved_text);

} // namespace korvane::commands
