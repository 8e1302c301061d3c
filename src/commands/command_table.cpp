#include "commands/command_table.hpp"

#include <map>

#include "commands/file_commands.hpp"
#include "commands/font_list.hpp"
#include "commands/settings_commands.hpp"
#include "commands/theme_store.hpp"

namespace korvane::commands {

namespace {

using shell::command_args;
using shell::command_result;

// A command with its arguments still undecoded; decoding reads the keys in the
// order the command lists them and fails before the command runs.
using table_entry = command_result (*)(const std::string& identifier, const command_args& args);

command_result decoded_read_file(const std::string& /*identifier*/, const command_args& args) {
  auto path = args.string("path");
  if (!path) {
    return std::unexpected(std::move(path.error()));
  }
  return read_file(*path);
}

command_result decoded_write_file(const std::string& identifier, const command_args& args) {
  auto path = args.string("path");
  if (!path) {
    return std::unexpected(std::move(path.error()));
  }
  auto content = args.string("content");
  if (!content) {
    return std::unexpected(std::move(content.error()));
  }
  return write_file(identifier, *path, *content);
}

command_result decoded_get_settings(const std::string& identifier, const command_args& /*args*/) {
  return get_settings(identifier);
}

command_result decoded_save_settings(const std::string& identifier, const command_args& args) {
  auto object = args.object("settings");
  if (!object) {
    return std::unexpected(std::move(object.error()));
  }
  auto record = decode_sent_settings(std::move(*object));
  if (!record) {
    return std::unexpected(shell::argument_error(args.command(), "settings", record.error()));
  }
  return save_settings(identifier, *record);
}

command_result decoded_get_config_dir(const std::string& identifier, const command_args& /*args*/) {
  return get_config_dir(identifier);
}

command_result decoded_list_system_fonts(const std::string& /*identifier*/, const command_args& /*args*/) {
  return list_system_fonts();
}

command_result decoded_list_custom_themes(const std::string& identifier, const command_args& /*args*/) {
  return list_custom_themes(identifier);
}

command_result decoded_load_custom_theme(const std::string& identifier, const command_args& args) {
  auto filename = args.string("filename");
  if (!filename) {
    return std::unexpected(std::move(filename.error()));
  }
  return load_custom_theme(identifier, *filename);
}

command_result decoded_save_custom_theme(const std::string& identifier, const command_args& args) {
  auto filename = args.string("filename");
  if (!filename) {
    return std::unexpected(std::move(filename.error()));
  }
  auto content = args.string("content");
  if (!content) {
    return std::unexpected(std::move(content.error()));
  }
  return save_custom_theme(identifier, *filename, *content);
}

command_result decoded_delete_custom_theme(const std::string& identifier, const command_args& args) {
  auto filename = args.string("filename");
  if (!filename) {
    return std::unexpected(std::move(filename.error()));
  }
  return delete_custom_theme(identifier, *filename);
}

const std::map<std::string, table_entry, std::less<>>& command_table() {
  static const std::map<std::string, table_entry, std::less<>> table = {
      {"read_file", decoded_read_file},
      {"write_file", decoded_write_file},
      {"get_settings", decoded_get_settings},
      {"save_settings", decoded_save_settings},
      {"get_config_dir", decoded_get_config_dir},
      {"list_system_fonts", decoded_list_system_fonts},
      {"list_custom_themes", decoded_list_custom_themes},
      {"load_custom_theme", decoded_load_custom_theme},
      {"save_custom_theme", decoded_save_custom_theme},
      {"delete_custom_theme", decoded_delete_custom_theme},
  };
  return table;
}

} // namespace

shell::command_handler command_handler(std::string app_identifier) {
  return [identifier = std::move(app_identifier)](std::string_view name,
                                                  const command_args& args) -> std::optional<command_result> {
    const auto& table = command_table();
    const auto entry = table.find(name);
    if (entry == table.end()) {
      return std::nullopt;
    }
    return entry->second(identifier, args);
  };
}

} // namespace korvane::commands
