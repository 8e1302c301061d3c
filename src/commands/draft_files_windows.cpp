#include "commands/draft_files.hpp"

#include <windows.h>

#include <utility>

namespace korvane::commands::draft_files {
namespace {

/// The failure for the last system error, naming what was done to which path.
std::unexpected<std::string> failed(const char* what, const std::filesystem::path& path) {
  return std::unexpected(std::string(what) + " " + files::path_to_utf8(path) + " (os error " +
                         std::to_string(GetLastError()) + ")");
}

/// Closes a handle on every path out of a function.
class handle_holder {
public:
  explicit handle_holder(HANDLE handle) : handle_(handle) {}
  handle_holder(const handle_holder&) = delete;
  handle_holder& operator=(const handle_holder&) = delete;
  ~handle_holder() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  [[nodiscard]] HANDLE get() const { return handle_; }
  [[nodiscard]] HANDLE take() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
  HANDLE handle_;
};

} // namespace

// The user's local application data folder is the user's alone already; the files
// in it inherit that.
files::fs_outcome make_private_folder(const std::filesystem::path& folder) {
  return files::make_directories(folder);
}

files::fs_outcome write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  const handle_holder file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    return failed("cannot create", path);
  }
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30U));
    DWORD written = 0;
    if (WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) == FALSE) {
      return failed("cannot write", path);
    }
    bytes.remove_prefix(written);
  }
  if (FlushFileBuffers(file.get()) == FALSE) {
    return failed("cannot write", path);
  }
  return {};
}

files::fs_outcome rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    return failed("cannot rename", from);
  }
  return {};
}

std::expected<std::optional<file_lock>, std::string> file_lock::try_take(const std::filesystem::path& path) {
  // Opened without sharing: a second open fails while this one is held.
  handle_holder file(
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) {
      return std::nullopt;
    }
    return failed("cannot open", path);
  }
  return file_lock(reinterpret_cast<std::intptr_t>(file.take()), path);
}

void file_lock::remove_and_release() {
  release();
  DeleteFileW(path_.c_str());
}

void file_lock::release() noexcept {
  if (handle_ != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
  }
}

} // namespace korvane::commands::draft_files
