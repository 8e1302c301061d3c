#include "commands/config_dir.hpp"

#include <windows.h>
// Defines the folder GUIDs here rather than needing a separate GUID library.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace korvane::commands {

std::expected<std::filesystem::path, std::string> user_config_root() {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
  if (FAILED(result) || folder == nullptr) {
    CoTaskMemFree(folder);
    return std::unexpected("unable to determine the roaming application data folder");
  }
  std::filesystem::path root(folder);
  CoTaskMemFree(folder);
  return root;
}

} // namespace korvane::commands
