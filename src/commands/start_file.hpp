#pragma once
// The file named on the command line, handed to the page once. A page loaded again
// after its web process died asks too, and hears that there is nothing to open.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"

namespace korvane::commands {

/// Holds the start file until the page takes it. Used by one thread at a time, as
/// every command is.
class start_file {
public:
  /// `path`: the file's absolute path, its bytes as the system gave them; none when
  /// no file was named.
  explicit start_file(std::optional<std::string> path) : path_(std::move(path)) {}

  /// `null` when no file was named or it was taken already; else
  /// `{ "path": <path text>, "kind": "file" | "new" | "missing-folder" }`, looked at
  /// now: "file" when something is there (or it cannot be examined, which opening it
  /// will tell), "new" when nothing is there but its folder is, "missing-folder"
  /// otherwise.
  [[nodiscard]] nlohmann::json take();

private:
  std::optional<std::string> path_;
};

/// `take_start_file`: the start file, once. Never fails.
[[nodiscard]] shell::command_result take_start_file(start_file& file);

} // namespace korvane::commands
