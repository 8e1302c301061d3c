#include "commands/saved_file_recovery.hpp"

#include <utility>

namespace korvane::commands {

shell::command_result recover_saved_file(const host_document& document) {
  auto kept = document.snapshot();
  if (kept.dirty || !kept.format.path) {
    return nullptr;
  }
  return nlohmann::json{
      {"path", std::move(*kept.format.path)},
      {"encoding", std::move(kept.format.encoding)},
      {"cursor", kept.cursor},
  };
}

} // namespace korvane::commands
