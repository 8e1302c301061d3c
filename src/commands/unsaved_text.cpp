#include "commands/unsaved_text.hpp"

#include <utility>

namespace korvane::commands {

void unsaved_text_store::keep(std::optional<std::string> path, std::string content) {
  kept_ = kept_document{.path = std::move(path), .content = std::move(content)};
}

nlohmann::json unsaved_text_store::recover() const {
  if (!kept_) {
    return nullptr;
  }
  return {{"path", kept_->path ? nlohmann::json(*kept_->path) : nlohmann::json(nullptr)}, {"content", kept_->content}};
}

void unsaved_text_store::forget() {
  kept_.reset();
}

shell::command_result keep_unsaved_text(unsaved_text_store& store, std::optional<std::string> path,
                                        std::string content) {
  store.keep(std::move(path), std::move(content));
  return nullptr;
}

shell::command_result recover_unsaved_text(const unsaved_text_store& store) {
  return store.recover();
}

shell::command_result forget_unsaved_text(unsaved_text_store& store) {
  store.forget();
  return nullptr;
}

} // namespace korvane::commands
