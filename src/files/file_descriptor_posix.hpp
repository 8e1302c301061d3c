#pragma once
// What the POSIX file operations share: descriptors that close themselves, error
// texts from errno values, opening only regular files without blocking, and whole
// writes.

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_identity.hpp"
#include "files/file_system.hpp"

namespace korvane::files::posix {

/// Closes a descriptor when the scope ends.
class unique_fd {
public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
  unique_fd& operator=(unique_fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  ~unique_fd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }

  /// Closes now and answers the close's own result, which can carry a write error.
  int reset();

private:
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  int fd_ = -1;
};

/// Closes a directory stream when the scope ends.
struct directory_close {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using unique_dir = std::unique_ptr<DIR, directory_close>;

/// The failure code for something that exists but is not a regular file; every
/// other failure code is an errno value.
inline constexpr int not_regular_file = -1;

/// The error text for a failure code.
[[nodiscard]] std::string failure_text(int code);

/// The failure for a code, ready to return.
[[nodiscard]] std::unexpected<std::string> failure(int code);

/// An open regular file and what the descriptor's fstat reported.
struct open_file {
  unique_fd fd;
  struct stat info {};
};

/// The identity of the file an fstat or stat call described.
[[nodiscard]] file_identity identity_from(const struct stat& info);

/// Opens the existing regular file at `path` with `access` (O_RDONLY, O_WRONLY or
/// O_RDWR) without blocking: the path is examined first and the descriptor again,
/// so that neither a special file nor one swapped in between gets through. A
/// directory fails with EISDIR, another kind with `not_regular_file`. The
/// descriptor is left blocking, as regular files are read and written.
[[nodiscard]] std::expected<open_file, int> open_regular_file(const std::filesystem::path& path, int access);

/// Reads up to `size` bytes at `offset` into `buffer`, whatever the descriptor's
/// position; answers how many were read, 0 at the end of the file.
[[nodiscard]] std::expected<std::size_t, std::string> read_at(int fd, char* buffer, std::size_t size,
                                                              std::uint64_t offset);

/// Writes all of `bytes` at the descriptor's position.
[[nodiscard]] fs_outcome write_all(int fd, std::string_view bytes);

/// The folder holding `path`: its parent, or the current folder for a bare name.
[[nodiscard]] std::filesystem::path folder_of(const std::filesystem::path& path);

/// Flushes the folder holding `path` so that a new name in it survives a crash. A
/// failure leaves the data in place, so it is not reported.
void sync_parent_folder(const std::filesystem::path& path);

} // namespace korvane::files::posix
