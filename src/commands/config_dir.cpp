/*
 * Each folder is a per-user root, supplied by the platform's own source file, joined with the
 * identifier read as UTF-8; a failure at either step stops the join.
 */
#include "commands/config_dir.hpp"

#include "files/file_system.hpp"

namespace korvane::commands {
namespace {

/// The folder named `identifier` in `root`, or why either cannot be had.
std::expected<std::filesystem::path, std::string> folder_in(std::expected<std::filesystem::path, std::string> root,
                                                            std::string_view identifier) {
  // The root's error is looked at first, so its text is the one reported when both fail.
  if (!root) {
    return std::unexpected(std::move(root.error()));
  }
  auto name = files::path_from_utf8(identifier);
  if (!name) {
    return std::unexpected(std::move(name.error()));
  }
  return *root / *name;
}

} // namespace

std::expected<std::filesystem::path, std::string> config_dir(std::string_view identifier) {
  return folder_in(user_config_root(), identifier);
}

std::filesystem::path kept_copy_folder(std::string_view identifier) {
  auto root = user_cache_root();
  auto name = files::path_from_utf8(identifier);
  // Either failure gives an empty path and drops its text, since this caller has no error to
  // answer with.
  if (!root || !name) {
    return {};
  }
  return *root / *name;
}

std::expected<std::filesystem::path, std::string> drafts_folder(std::string_view identifier) {
  auto folder = folder_in(user_state_root(), identifier);
  if (!folder) {
    return folder;
  }
  // With the root `/home/u/.local/state` and the identifier `app` this is
  // `/home/u/.local/state/app/drafts`.
  return *folder / "drafts";
}

} // namespace korvane::commands
