#pragma once
// The text of a document with unsaved changes, kept in the program's own process. The page's
// web process can die (a crash, the system ending it under memory pressure) and take the text
// with it; the page loaded again in its place takes the text back from here. The draft of the
// window's document is written from here as well.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/draft_store.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// One kept document: its path as the page names it (none while untitled), its text and how
/// it is saved. Lives as long as the process. The commands use it one at a time on the
/// command worker; the draft writer reads it from a thread of its own.
class unsaved_text_store {
public:
  /// `changed` is told after every keep and every forget, on the thread that made it.
  /// Set before the store is shared.
  void on_change(std::function<void()> changed) { changed_ = std::move(changed); }
  /// Keeps `document` in place of whatever was kept before.
  void keep(draft_content document);
  /// `null`, or `{ "path": <text or null>, "content": <text> }`; the kept text stays.
  [[nodiscard]] nlohmann::json recover() const;
  /// Drops the kept text, if any.
  void forget();
  /// The kept document, if any; from any thread.
  [[nodiscard]] std::optional<draft_content> current() const;

private:
  mutable std::mutex mutex_;
  std::optional<draft_content> kept_;
  std::function<void()> changed_;
};

/// `keep_unsaved_text`: keeps the document's text, with its encoding and line end when the
/// page names them (else UTF-8 and LF). Never fails.
[[nodiscard]] shell::command_result keep_unsaved_text(unsaved_text_store& store, std::optional<std::string> path,
                                                      std::string content, std::optional<std::string> encoding,
                                                      std::optional<std::string> line_ending);
/// `recover_unsaved_text`: the kept document, or null. Never fails.
[[nodiscard]] shell::command_result recover_unsaved_text(const unsaved_text_store& store);
/// `forget_unsaved_text`: drops the kept document. Never fails.
[[nodiscard]] shell::command_result forget_unsaved_text(unsaved_text_store& store);

} // namespace korvane::commands
