#pragma once
// What the Windows file operations share: handles that close themselves and error
// texts from system error codes.

#include <windows.h>

#include <expected>
#include <string>

#include "files/file_identity.hpp"
#include "files/file_system.hpp"
#include "files/os_error.hpp"

namespace korvane::files::windows {

/// Closes a handle when the scope ends.
class unique_handle {
public:
  explicit unique_handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  unique_handle(const unique_handle&) = delete;
  unique_handle& operator=(const unique_handle&) = delete;
  ~unique_handle() { reset(); }

  [[nodiscard]] HANDLE get() const { return handle_; }
  [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

  void reset(HANDLE next = INVALID_HANDLE_VALUE) {
    if (valid()) {
      CloseHandle(handle_);
    }
    handle_ = next;
  }

private:
  HANDLE handle_;
};

/// The identity of the open file `file`; nothing when it cannot be examined.
[[nodiscard]] std::optional<file_identity> identity_of_handle(HANDLE file);

/// Every sharing mode: the user's other programs may keep the file open.
inline constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// The failure for a system error code, ready to return.
inline std::unexpected<std::string> failure(DWORD code) {
  return std::unexpected(os_error_text(static_cast<int>(code)));
}

/// The failure for the calling thread's last system error.
inline std::unexpected<std::string> last_failure() {
  return std::unexpected(last_os_error_text());
}

/// The failure for something that is not a file on a disk: a pipe, a console, a device.
inline std::unexpected<std::string> not_regular() {
  return std::unexpected(std::string(not_regular_file_text));
}

/// Writes all of `bytes` at the handle's position.
inline fs_outcome write_all(HANDLE file, std::string_view bytes) {
  constexpr std::size_t chunk = std::size_t{1} << 30;
  while (!bytes.empty()) {
    const auto size = static_cast<DWORD>(bytes.size() < chunk ? bytes.size() : chunk);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), size, &written, nullptr)) {
      return last_failure();
    }
    if (written == 0) {
      return failure(ERROR_WRITE_FAULT);
    }
    bytes.remove_prefix(written);
  }
  return {};
}

} // namespace korvane::files::windows
