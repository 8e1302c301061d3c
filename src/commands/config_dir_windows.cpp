/*
 * Asks the Windows shell for the per-user roots and turns a failed lookup into a text; cache and
 * state share one root, so an identifier's drafts lie in a subfolder of its kept-copy folder.
 */
#include "commands/config_dir.hpp"

#include <windows.h>
// Defines the folder GUIDs here rather than needing a separate GUID library.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace korvane::commands {

namespace {

std::expected<std::filesystem::path, std::string> known_folder(const KNOWNFOLDERID& id, const char* name) {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &folder);
  if (FAILED(result) || folder == nullptr) {
    // The shell leaves the buffer to its caller even on failure, and freeing null does nothing.
    CoTaskMemFree(folder);
    return std::unexpected(std::string("unable to determine the ") + name + " folder");
  }
  // The path takes its own copy of the characters, so the buffer can go right after.
  std::filesystem::path root(folder);
  CoTaskMemFree(folder);
  return root;
}

} // namespace

std::expected<std::filesystem::path, std::string> user_config_root() {
  return known_folder(FOLDERID_RoamingAppData, "roaming application data");
}

std::expected<std::filesystem::path, std::string> user_cache_root() {
  return known_folder(FOLDERID_LocalAppData, "local application data");
}

std::expected<std::filesystem::path, std::string> user_state_root() {
  return known_folder(FOLDERID_LocalAppData, "local application data");
}

} // namespace korvane::commands
