#include "commands/path_monitor.hpp"

namespace korvane::commands {

// Files are not watched on Windows yet: the check before a save still refuses to
// write over a file that changed since it was opened.
std::unique_ptr<path_monitor> monitor_path(const std::filesystem::path& /*path*/, change_check /*check*/) {
  return nullptr;
}

} // namespace korvane::commands
