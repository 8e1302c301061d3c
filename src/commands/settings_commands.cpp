#include "commands/settings_commands.hpp"

#include "commands/config_dir.hpp"
#include "files/file_system.hpp"
#include "files/utf8.hpp"

namespace korvane::commands {

namespace {

constexpr const char* settings_file_name = "settings.json";

settings stored_settings(std::string_view identifier) {
  const auto folder = config_dir(identifier);
  if (!folder) {
    return {};
  }
  const auto text = files::read_whole_file(*folder / settings_file_name, files::small_file_size_limit);
  if (!text || !files::is_valid_utf8(*text)) {
    return {};
  }
  auto record = parse_settings_file(*text);
  return record ? std::move(*record) : settings{};
}

} // namespace

shell::command_result get_settings(std::string_view identifier) {
  return settings_to_json(stored_settings(identifier));
}

shell::command_result save_settings(std::string_view identifier, const settings& record) {
  const auto folder = config_dir(identifier);
  if (!folder) {
    return std::unexpected("failed to get config dir: " + folder.error());
  }
  if (auto created = files::make_directories(*folder); !created) {
    return std::unexpected(std::move(created.error()));
  }
  if (auto written = files::write_file_safely(*folder / settings_file_name, format_settings_file(normalized(record)),
                                              kept_copy_folder(identifier));
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  return nullptr;
}

} // namespace korvane::commands
