#pragma once
// Tells when what a path names may have changed: written, replaced by a rename,
// removed or created, by this program or another.

#include <filesystem>
#include <functional>
#include <memory>

namespace korvane::commands {

/// Watches one path for as long as it lives.
class path_monitor {
public:
  path_monitor() = default;
  path_monitor(const path_monitor&) = delete;
  path_monitor& operator=(const path_monitor&) = delete;
  virtual ~path_monitor() = default;
};

/// Answers true when the change was looked at, false to be asked again a moment later.
using change_check = std::function<bool()>;

/// Starts watching `path` (callable from any thread). A moment after a burst of
/// changes settles, `check` runs on the main loop's thread. Nothing when this system
/// cannot watch paths; then no change is told.
[[nodiscard]] std::unique_ptr<path_monitor> monitor_path(const std::filesystem::path& path, change_check check);

} // namespace korvane::commands
