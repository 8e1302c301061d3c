/*
 * Guards one optional document with a mutex: keep replaces it, forget empties it, and recover and
 * current copy it out under the lock. Both changes then call the listener, if one is set. The free
 * functions wrap these methods as commands.
 */
#include "commands/unsaved_text.hpp"

#include <utility>

namespace korvane::commands {

void unsaved_text_store::keep(draft_content document) {
  {
    const std::scoped_lock lock(mutex_);
    kept_ = std::move(document);
  }
  // Called with the lock released: the mutex isn't recursive, so a listener that calls current
  // would otherwise deadlock.
  if (changed_) {
    changed_();
  }
}

nlohmann::json unsaved_text_store::recover() const {
  const std::scoped_lock lock(mutex_);
  if (!kept_) {
    return nullptr;
  }
  // The text is copied, not moved, so a later recover finds it again.
  return {{"path", kept_->path ? nlohmann::json(*kept_->path) : nlohmann::json(nullptr)}, {"content", kept_->text}};
}

void unsaved_text_store::forget() {
  {
    const std::scoped_lock lock(mutex_);
    kept_.reset();
  }
  if (changed_) {
    changed_();
  }
}

std::optional<draft_content> unsaved_text_store::current() const {
  const std::scoped_lock lock(mutex_);
  return kept_;
}

shell::command_result keep_unsaved_text(unsaved_text_store& store, std::optional<std::string> path, std::string content,
                                        std::optional<std::string> encoding, std::optional<std::string> line_ending) {
  // Only an absent encoding or line end gets the default; an empty string stays as given.
  store.keep(draft_content{.path = std::move(path),
                           .text = std::move(content),
                           .encoding = std::move(encoding).value_or("UTF-8"),
                           .line_ending = std::move(line_ending).value_or("LF")});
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
