/*
 * Builds the texts from the messages Windows has for its error codes, converted from UTF-16 to
 * UTF-8. The last error is read first, before the calls that make the text can replace it.
 */
#include "files/os_error.hpp"

#include <windows.h>

#include "files/utf16_windows.hpp"

namespace korvane::files {

std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the call stores a pointer to its own buffer, hence the cast and
  // LocalFree; IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message;
  if (length != 0 && buffer != nullptr) {
    message.assign(buffer, length);
  }
  if (buffer != nullptr) {
    LocalFree(buffer);
  }
  // The system ends its messages with a line end.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) {
    message = L"Unknown error";
  }
  return utf16_to_utf8(message) + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() {
  return os_error_text(static_cast<int>(GetLastError()));
}

std::string out_of_memory_text() {
  return os_error_text(ERROR_NOT_ENOUGH_MEMORY);
}

} // namespace korvane::files
