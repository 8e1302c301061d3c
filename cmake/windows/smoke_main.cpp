// A console program that links every command for Windows and answers a few calls,
// so that the cross build proves the commands compile and link there.

#include <iostream>

#include "commands/command_table.hpp"
#include "json_command_args.hpp"

int main() {
  const auto handler = korvane::commands::command_handler("com.korvane.app");
  int status = 0;
  for (const char* name : {"get_config_dir", "get_settings", "list_custom_themes", "list_system_fonts"}) {
    const korvane::testing_support::json_command_args args(name, nlohmann::json::object());
    const auto answer = handler(name, args);
    if (!answer) {
      std::cout << name << ": not handled\n";
      status = 1;
    } else if (!answer->has_value()) {
      std::cout << name << ": " << answer->error() << '\n';
    } else {
      std::cout << name << ": " << answer->value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << '\n';
    }
  }
  return status;
}
