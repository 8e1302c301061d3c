#include "commands/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace korvane::commands {

namespace {

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return home;
  }
  // Without HOME the account database still knows the user's home.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return found->pw_dir;
  }
  return {};
}

// The folder an XDG variable names when it is absolute, else `fallback` in the home
// folder; `purpose` names the folder in the failure text.
std::expected<std::filesystem::path, std::string> xdg_folder(const char* variable, const char* fallback,
                                                             const char* purpose) {
  if (const char* xdg = std::getenv(variable); xdg != nullptr) {
    std::filesystem::path configured(xdg);
    if (configured.is_absolute()) {
      return configured;
    }
  }
  const std::filesystem::path home = home_dir();
  if (home.empty()) {
    return std::unexpected(std::string("unable to determine the home directory for the ") + purpose);
  }
  return home / fallback;
}

} // namespace

std::expected<std::filesystem::path, std::string> user_config_root() {
  return xdg_folder("XDG_CONFIG_HOME", ".config", "configuration directory");
}

std::expected<std::filesystem::path, std::string> user_cache_root() {
  return xdg_folder("XDG_CACHE_HOME", ".cache", "cache directory");
}

std::expected<std::filesystem::path, std::string> user_state_root() {
  return xdg_folder("XDG_STATE_HOME", ".local/state", "state directory");
}

} // namespace korvane::commands
