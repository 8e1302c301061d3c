#include "commands/command_table.hpp"

namespace korvane::commands {

shell::command_handler command_handler() {
  return [](std::string_view /*name*/, const shell::command_args& /*args*/) -> std::optional<shell::command_result> {
    return std::nullopt;
  };
}

} // namespace korvane::commands
