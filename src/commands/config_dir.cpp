#include "commands/config_dir.hpp"

#include "files/file_system.hpp"

namespace korvane::commands {

std::expected<std::filesystem::path, std::string> config_dir(std::string_view identifier) {
  auto root = user_config_root();
  if (!root) {
    return std::unexpected(std::move(root.error()));
  }
  auto name = files::path_from_utf8(identifier);
  if (!name) {
    return std::unexpected(std::move(name.error()));
  }
  return *root / *name;
}

std::filesystem::path kept_copy_folder(std::string_view identifier) {
  auto root = user_cache_root();
  auto name = files::path_from_utf8(identifier);
  if (!root || !name) {
    return {};
  }
  return *root / *name;
}

} // namespace korvane::commands
