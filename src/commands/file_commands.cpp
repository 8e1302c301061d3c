/*
 * Carries document reads and writes from a path in text form to the file layer, passing each
 * failure's text up unchanged. `read_file` and `write_file` wrap the byte-level functions and turn
 * their results into command answers, so path handling and the size limit live in one place.
 */
#include "commands/file_commands.hpp"

#include "commands/config_dir.hpp"
#include "files/file_system.hpp"
#include "files/utf8.hpp"

namespace korvane::commands {

// A file over the limit is refused by the read itself; the identity comes back with the bytes.
std::expected<files::file_read, std::string> read_document_bytes(const std::string& path) {
  auto source = files::document_path(path);
  if (!source) {
    return std::unexpected(std::move(source.error()));
  }
  return files::read_file_with_identity(*source, document_size_limit);
}

shell::command_result read_file(const std::string& path) {
  auto bytes = read_document_bytes(path);
  if (!bytes) {
    return std::unexpected(std::move(bytes.error()));
  }
  // The answer is a JSON string, which can hold only Unicode text, so other bytes are refused
  // here.
  if (!files::is_valid_utf8(bytes->bytes)) {
    return std::unexpected(std::string(files::invalid_utf8_text));
  }
  return nlohmann::json(std::move(bytes->bytes));
}

shell::command_result write_file(std::string_view identifier, const std::string& path, const std::string& content) {
  auto written = write_document_bytes(identifier, path, content);
  if (!written) {
    return std::unexpected(std::move(written.error()));
  }
  // The details of the checked write are dropped; callers that need them use
  // `write_document_bytes`.
  return nullptr;
}

std::expected<files::checked_write, std::string> write_document_bytes(std::string_view identifier,
                                                                      const std::string& path, std::string_view bytes,
                                                                      const files::last_moment_check& unchanged) {
  auto target = files::document_path(path);
  if (!target) {
    return std::unexpected(std::move(target.error()));
  }
  // A path that names no file fails before any folder is created for it.
  if (auto usable = files::check_file_path(*target); !usable) {
    return std::unexpected(std::move(usable.error()));
  }
  // Folders made here stay even if the write after them fails.
  if (auto created = files::make_directories(target->parent_path()); !created) {
    return std::unexpected(std::move(created.error()));
  }
  return files::write_file_checked(*target, bytes, kept_copy_folder(identifier), unchanged);
}

shell::command_result get_config_dir(std::string_view identifier) {
  auto folder = config_dir(identifier);
  if (!folder) {
    return std::unexpected(std::move(folder.error()));
  }
  return files::path_to_utf8(*folder);
}

} // namespace korvane::commands
