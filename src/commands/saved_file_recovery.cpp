/*
 * Answers with the path, encoding and cursor that `saved_file` gives, or with null when it gives
 * nothing.
 */
#include "commands/saved_file_recovery.hpp"

#include <utility>

namespace korvane::commands {

shell::command_result recover_saved_file(const host_document& document) {
  auto saved = document.saved_file();
  if (!saved) {
    return nullptr;
  }
  return nlohmann::json{
      {"path", std::move(saved->path)}, {"encoding", std::move(saved->encoding)}, {"cursor", saved->cursor}};
}

} // namespace korvane::commands
