#pragma once
// The file named on the command line, or the draft this window restores, handed to
// the page once. A page loaded again after its web process died asks too, and hears
// that there is nothing to open.

#include <future>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/document_watch.hpp"
#include "commands/draft_store.hpp"
#include "commands/host_document.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// Holds the start file until the page takes it. Used by one thread at a time, as
/// every command is.
class start_file {
public:
  /// `path`: the file's absolute path, its bytes as the system gave them; none when
  /// no file was named. `draft`: the draft the window shows instead, and
  /// `draft_disk_change`: what another program did to its file since it was written
  /// ("changed", "deleted"), if anything.
  explicit start_file(std::optional<std::string> path, std::optional<saved_draft> draft = std::nullopt,
                      std::optional<std::string> draft_disk_change = std::nullopt)
      : path_(std::move(path)), draft_(std::move(draft)), draft_disk_change_(std::move(draft_disk_change)) {}

  /// `null` when no file was named or it was taken already; else
  /// `{ "path": <path text>, "kind": "file" | "new" | "missing-folder" }`, looked at
  /// now: "file" when something is there (or it cannot be examined, which opening it
  /// will tell), "new" when nothing is there but its folder is, "missing-folder"
  /// otherwise. A draft is `{ "kind": "draft", "path": <path text or null>, "text",
  /// "encoding", "lineEnding", "cursor", "time": <ms since 1970 UTC>, "diskChange":
  /// "changed" | "deleted" | null }`. A file that `begin_opening` read is `{ "path",
  /// "kind": "file", "opened": <open_document's answer> }` or, when it could not be
  /// opened, `{ "path", "kind": "file", "openError": <the error text> }`; taking it waits
  /// for the reading to end.
  [[nodiscard]] nlohmann::json take();

  /// Starts reading the named file, when something is there, as `open_document` does
  /// (into `held` and `watch`, for configuration folder `identifier`) on a thread of its
  /// own, so that it is read and decoded while the page is still starting.
  void begin_opening(const std::string& identifier, std::shared_ptr<host_document> held,
                     std::shared_ptr<document_watch> watch);

private:
  std::optional<std::string> path_;
  std::future<shell::command_result> opening_;
  std::optional<saved_draft> draft_;
  std::optional<std::string> draft_disk_change_;
};

/// `take_start_file`: the start file, once. Never fails.
[[nodiscard]] shell::command_result take_start_file(start_file& file);

} // namespace korvane::commands
