#include "commands/command_table.hpp"

#include <map>
#include <memory>

#include "commands/file_commands.hpp"
#include "commands/font_list.hpp"
#include "commands/settings_commands.hpp"
#include "commands/theme_store.hpp"
#include "commands/unsaved_text.hpp"

namespace korvane::commands {

namespace {

using shell::command_args;
using shell::command_result;

// What the commands share for the life of the handler: the name of the configuration
// folder and the kept text of an unsaved document.
struct command_context {
  std::string identifier;
  unsaved_text_store unsaved_text;
};

// A command with its arguments still undecoded; decoding reads the keys in the
// order the command lists them and fails before the command runs.
using table_entry = command_result (*)(command_context& context, const command_args& args);

command_result decoded_read_file(command_context& /*context*/, const command_args& args) {
  auto path = args.string("path");
  if (!path) {
    return std::unexpected(std::move(path.error()));
  }
  return read_file(*path);
}

command_result decoded_write_file(command_context& context, const command_args& args) {
  auto path = args.string("path");
  if (!path) {
    return std::unexpected(std::move(path.error()));
  }
  auto content = args.string("content");
  if (!content) {
    return std::unexpected(std::move(content.error()));
  }
  return write_file(context.identifier, *path, *content);
}

command_result decoded_get_settings(command_context& context, const command_args& /*args*/) {
  return get_settings(context.identifier);
}

command_result decoded_save_settings(command_context& context, const command_args& args) {
  auto object = args.object("settings");
  if (!object) {
    return std::unexpected(std::move(object.error()));
  }
  auto record = decode_sent_settings(std::move(*object));
  if (!record) {
    return std::unexpected(shell::argument_error(args.command(), "settings", record.error()));
  }
  return save_settings(context.identifier, *record);
}

command_result decoded_get_config_dir(command_context& context, const command_args& /*args*/) {
  return get_config_dir(context.identifier);
}

command_result decoded_list_system_fonts(command_context& /*context*/, const command_args& /*args*/) {
  return list_system_fonts();
}

command_result decoded_list_custom_themes(command_context& context, const command_args& /*args*/) {
  return list_custom_themes(context.identifier);
}

command_result decoded_load_custom_theme(command_context& context, const command_args& args) {
  auto filename = args.string("filename");
  if (!filename) {
    return std::unexpected(std::move(filename.error()));
  }
  return load_custom_theme(context.identifier, *filename);
}

command_result decoded_save_custom_theme(command_context& context, const command_args& args) {
  auto filename = args.string("filename");
  if (!filename) {
    return std::unexpected(std::move(filename.error()));
  }
  auto content = args.string("content");
  if (!content) {
    return std::unexpected(std::move(content.error()));
  }
  return save_custom_theme(context.identifier, *filename, *content);
}

command_result decoded_delete_custom_theme(command_context& context, const command_args& args) {
  auto filename = args.string("filename");
  if (!filename) {
    return std::unexpected(std::move(filename.error()));
  }
  return delete_custom_theme(context.identifier, *filename);
}

command_result decoded_keep_unsaved_text(command_context& context, const command_args& args) {
  auto path = args.optional_string("path");
  if (!path) {
    return std::unexpected(std::move(path.error()));
  }
  auto content = args.string("content");
  if (!content) {
    return std::unexpected(std::move(content.error()));
  }
  return keep_unsaved_text(context.unsaved_text, std::move(*path), std::move(*content));
}

command_result decoded_recover_unsaved_text(command_context& context, const command_args& /*args*/) {
  return recover_unsaved_text(context.unsaved_text);
}

command_result decoded_forget_unsaved_text(command_context& context, const command_args& /*args*/) {
  return forget_unsaved_text(context.unsaved_text);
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
      {"keep_unsaved_text", decoded_keep_unsaved_text},
      {"recover_unsaved_text", decoded_recover_unsaved_text},
      {"forget_unsaved_text", decoded_forget_unsaved_text},
  };
  return table;
}

} // namespace

shell::command_handler command_handler(std::string app_identifier) {
  auto context = std::make_shared<command_context>();
  context->identifier = std::move(app_identifier);
  return [context](std::string_view name, const command_args& args) -> std::optional<command_result> {
    const auto& table = command_table();
    const auto entry = table.find(name);
    if (entry == table.end()) {
      return std::nullopt;
    }
    return entry->second(*context, args);
  };
}

} // namespace korvane::commands
