/*
 * Converts between UTF-8 and UTF-16 through the Windows API. Both functions ask the system for the
 * size first, then have it fill a string of that size.
 */
#include "files/utf16_windows.hpp"

#include <windows.h>

namespace korvane::files {

std::string utf16_to_utf8(std::wstring_view text) {
  // The system call fails for a length of zero, so empty text is answered here.
  if (text.empty()) {
    return {};
  }
  // Without WC_ERR_INVALID_CHARS the system writes U+FFFD for unpaired surrogates.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
  return result;
}

std::wstring utf8_to_utf16(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  // The explicit length keeps a terminating null out of the count.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

} // namespace korvane::files
