#pragma once
// The custom theme store: theme files kept as opaque JSON text in the `themes`
// folder of the configuration directory.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/command.hpp"

namespace korvane::commands {

/// The ending every theme file name has.
inline constexpr std::string_view theme_suffix = ".korvane-theme.json";

/// Checks that `name` is a plain file name with the theme suffix; fails with
/// "Invalid filename" or "Filename must end with .korvane-theme.json".
[[nodiscard]] std::expected<void, std::string> check_theme_name(std::string_view name);

/// The path of theme file `name` inside `folder`, or "Invalid filename" when the
/// joined path would not lie inside the folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> theme_file_path(const std::filesystem::path& folder,
                                                                                std::string_view name);

/// `list_custom_themes`: the names of the regular files (links followed) in the
/// folder that end with the theme suffix, sorted by their UTF-8 bytes.
[[nodiscard]] shell::command_result list_custom_themes(std::string_view identifier);

/// `load_custom_theme`: the text of one theme file, a regular file of at most
/// `small_file_size_limit` bytes.
[[nodiscard]] shell::command_result load_custom_theme(std::string_view identifier, const std::string& filename);

/// `save_custom_theme`: stores well-formed JSON `content` of at most
/// `small_file_size_limit` bytes under `filename`, refusing larger content with the
/// text a load of it would give. Answers null.
[[nodiscard]] shell::command_result save_custom_theme(std::string_view identifier, const std::string& filename,
                                                      const std::string& content);

/// `import_theme_file`: the text of a theme file the user chose anywhere, read as
/// `load_custom_theme` reads one from the store, so a file too large to load is
/// refused before its text crosses to the page.
[[nodiscard]] shell::command_result import_theme_file(const std::string& path);

/// `export_theme_file`: writes a theme file where the user chose, as `write_file`
/// does, after the content checks of `save_custom_theme`, so nothing is exported
/// that an import would refuse. Answers null.
[[nodiscard]] shell::command_result export_theme_file(std::string_view identifier, const std::string& path,
                                                      const std::string& content);

/// `delete_custom_theme`: removes one theme file; a missing file counts as removed.
[[nodiscard]] shell::command_result delete_custom_theme(std::string_view identifier, const std::string& filename);

} // namespace korvane::commands
