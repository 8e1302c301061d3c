#include "commands/theme_store.hpp"

#include <algorithm>
#include <vector>

#include "commands/config_dir.hpp"
#include "commands/file_commands.hpp"
#include "commands/json_check.hpp"
#include "files/file_system.hpp"
#include "files/utf8.hpp"

namespace korvane::commands {

namespace {

constexpr const char* invalid_filename = "Invalid filename";

std::expected<std::filesystem::path, std::string> theme_folder(std::string_view identifier) {
  auto folder = config_dir(identifier);
  if (!folder) {
    return std::unexpected(std::move(folder.error()));
  }
  return *folder / "themes";
}

// Windows reads "C:name" as a path relative to drive C's current folder; such a
// name is refused on every system so that a theme name means the same everywhere.
bool starts_with_drive(std::string_view name) {
  const auto letter = static_cast<unsigned char>(name.empty() ? '\0' : name[0]);
  const bool ascii_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return name.size() >= 2 && ascii_letter && name[1] == ':';
}

// The checked path of a theme file, after the name check and the folder lookup.
std::expected<std::filesystem::path, std::string> checked_theme_path(std::string_view identifier,
                                                                     std::string_view name) {
  if (auto valid = check_theme_name(name); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  auto folder = theme_folder(identifier);
  if (!folder) {
    return std::unexpected(std::move(folder.error()));
  }
  return theme_file_path(*folder, name);
}

// The text of the theme file at `path`: a regular file of at most the small files'
// bound, in UTF-8.
shell::command_result read_theme_text(const std::filesystem::path& path) {
  auto bytes = files::read_whole_file(path, files::small_file_size_limit);
  if (!bytes) {
    return std::unexpected(std::move(bytes.error()));
  }
  if (!files::is_valid_utf8(*bytes)) {
    return std::unexpected(std::string(files::invalid_utf8_text));
  }
  return nlohmann::json(std::move(*bytes));
}

// Refuses what a load would refuse, before anything is written: content beyond the
// bound a theme file is read with, with the text the load gives; then text that is
// not well-formed JSON.
std::expected<void, std::string> check_theme_content(std::string_view content) {
  if (content.size() > files::small_file_size_limit) {
    return std::unexpected(files::too_large_text(files::small_file_size_limit));
  }
  if (auto error = json_syntax_error(content)) {
    return std::unexpected("Invalid theme JSON: " + *error);
  }
  return {};
}

} // namespace

std::expected<void, std::string> check_theme_name(std::string_view name) {
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      name.find("..") != std::string_view::npos) {
    return std::unexpected(invalid_filename);
  }
  if (!name.ends_with(theme_suffix)) {
    return std::unexpected("Filename must end with " + std::string(theme_suffix));
  }
  return {};
}

std::expected<std::filesystem::path, std::string> theme_file_path(const std::filesystem::path& folder,
                                                                  std::string_view name) {
  if (starts_with_drive(name)) {
    return std::unexpected(invalid_filename);
  }
  auto name_path = files::path_from_utf8(name);
  if (!name_path) {
    return std::unexpected(invalid_filename);
  }
  std::filesystem::path joined = folder / *name_path;
  // Component by component, so that "themes-other" never passes for "themes".
  auto inside = joined.begin();
  for (const auto& component : folder) {
    if (inside == joined.end() || *inside != component) {
      return std::unexpected(invalid_filename);
    }
    ++inside;
  }
  return joined;
}

shell::command_result list_custom_themes(std::string_view identifier) {
  auto folder = theme_folder(identifier);
  if (!folder) {
    return std::unexpected(std::move(folder.error()));
  }
  if (!files::path_exists(*folder)) {
    return nlohmann::json::array();
  }
  auto names = files::list_regular_files(*folder);
  if (!names) {
    return std::unexpected(std::move(names.error()));
  }
  std::vector<std::string> themes;
  for (std::string& name : *names) {
    if (name.ends_with(theme_suffix)) {
      themes.push_back(std::move(name));
    }
  }
  // std::string compares as unsigned bytes, which is UTF-8 byte order.
  std::sort(themes.begin(), themes.end());
  return themes;
}

shell::command_result load_custom_theme(std::string_view identifier, const std::string& filename) {
  const auto path = checked_theme_path(identifier, filename);
  if (!path) {
    return std::unexpected(path.error());
  }
  return read_theme_text(*path);
}

shell::command_result save_custom_theme(std::string_view identifier, const std::string& filename,
                                        const std::string& content) {
  const auto folder = theme_folder(identifier);
  if (!folder) {
    return std::unexpected(folder.error());
  }
  // The folder comes first: a refused name still leaves it in place.
  if (auto created = files::make_directories(*folder); !created) {
    return std::unexpected(std::move(created.error()));
  }
  if (auto valid = check_theme_name(filename); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  const auto path = theme_file_path(*folder, filename);
  if (!path) {
    return std::unexpected(path.error());
  }
  if (auto valid = check_theme_content(content); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  if (auto written = files::write_file_safely(*path, content, kept_copy_folder(identifier)); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return nullptr;
}

shell::command_result import_theme_file(const std::string& path) {
  auto source = files::document_path(path);
  if (!source) {
    return std::unexpected(std::move(source.error()));
  }
  return read_theme_text(*source);
}

shell::command_result export_theme_file(std::string_view identifier, const std::string& path,
                                        const std::string& content) {
  if (auto valid = check_theme_content(content); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  return write_file(identifier, path, content);
}

shell::command_result delete_custom_theme(std::string_view identifier, const std::string& filename) {
  const auto path = checked_theme_path(identifier, filename);
  if (!path) {
    return std::unexpected(path.error());
  }
  if (auto removed = files::remove_file_if_present(*path); !removed) {
    return std::unexpected(std::move(removed.error()));
  }
  return nullptr;
}

} // namespace korvane::commands
