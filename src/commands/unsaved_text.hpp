#pragma once
// The text of a document with unsaved changes, kept in the program's own process. The page's
// web process can die (a crash, the system ending it under memory pressure) and take the text
// with it; the page loaded again in its place takes the text back from here.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"

namespace korvane::commands {

/// One kept document: its path as the page names it (none while untitled) and its text.
/// Lives as long as the process; nothing is written to disk. Used by one thread at a time, as
/// every command is: the shell runs them one after the other on its command worker.
class unsaved_text_store {
public:
  /// Keeps `content` in place of whatever was kept before.
  void keep(std::optional<std::string> path, std::string content);
  /// `null`, or `{ "path": <text or null>, "content": <text> }`; the kept text stays.
  [[nodiscard]] nlohmann::json recover() const;
  /// Drops the kept text, if any.
  void forget();

private:
  struct kept_document {
    std::optional<std::string> path;
    std::string content;
  };
  std::optional<kept_document> kept_;
};

/// `keep_unsaved_text`: keeps the document's text. Never fails.
[[nodiscard]] shell::command_result keep_unsaved_text(unsaved_text_store& store, std::optional<std::string> path,
                                                      std::string content);
/// `recover_unsaved_text`: the kept document, or null. Never fails.
[[nodiscard]] shell::command_result recover_unsaved_text(const unsaved_text_store& store);
/// `forget_unsaved_text`: drops the kept document. Never fails.
[[nodiscard]] shell::command_result forget_unsaved_text(unsaved_text_store& store);

} // namespace korvane::commands
