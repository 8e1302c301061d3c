#include "commands/config_dir.hpp"

#include "commands/file_system.hpp"

namespace korvane::commands {

std::expected<std::filesystem::path, std::string> config_dir(std::string_view identifier) {
  auto root = user_config_root();
  if (!root) {
    return std::unexpected(std::move(root.error()));
  }
  return *root / path_from_utf8(identifier);
}

} // namespace korvane::commands
