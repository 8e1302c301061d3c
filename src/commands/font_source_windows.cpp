/*
 * Reads the machine-wide font names from the registry, where each value's name is a face name, and
 * converts them to UTF-8. If the key cannot be opened, the list is empty.
 */
#include <windows.h>

#include "commands/font_list.hpp"
#include "files/utf16_windows.hpp"

namespace korvane::commands {

std::vector<std::string> registered_font_names() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return names;
  }
  DWORD longest_name = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest_name, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    // The registry's limit for a value name, used when the longest one cannot be queried.
    longest_name = 16383;
  }
  std::wstring buffer(static_cast<std::size_t>(longest_name) + 1, L'\0');
  for (DWORD index = 0;; ++index) {
    // Reset on each pass, because the call replaces the buffer size with the length of the name it
    // read.
    auto length = static_cast<DWORD>(buffer.size());
    const LSTATUS status = RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) {
      break;
    }
    // A value whose name cannot be read is skipped.
    if (status == ERROR_SUCCESS) {
      names.push_back(files::utf16_to_utf8(std::wstring_view(buffer.data(), length)));
    }
  }
  RegCloseKey(key);
  return names;
}

} // namespace korvane::commands
