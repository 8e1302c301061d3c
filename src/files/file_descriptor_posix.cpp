/*
 * Opens regular files, reads and writes them by descriptor, and turns errno values into results.
 * open_regular_file looks at the kind of file before and after opening it, and the open_file it
 * fills closes the descriptor on each early return. Its failures stay integer codes, so that
 * write_file_checked can pick out EACCES and try again with less access. read_at and write_all
 * answer finished error text through failure.
 */
#include "files/file_descriptor_posix.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/os_error.hpp"

namespace korvane::files::posix {

int unique_fd::reset() {
  const int result = fd_ >= 0 ? ::close(fd_) : 0;
  // Forgotten even when close fails: a second reset then does nothing and answers 0, and cannot
  // close a number the system has since given to another file.
  fd_ = -1;
  return result;
}

std::string failure_text(int code) {
  return code == not_regular_file ? std::string(not_regular_file_text) : os_error_text(code);
}

std::unexpected<std::string> failure(int code) {
  return std::unexpected(failure_text(code));
}

namespace {

int kind_failure(mode_t mode) {
  if (S_ISDIR(mode)) {
    return EISDIR;
  }
  return S_ISREG(mode) ? 0 : not_regular_file;
}

} // namespace

std::expected<open_file, int> open_regular_file(const std::filesystem::path& path, int access) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    return std::unexpected(errno);
  }
  if (const int refused = kind_failure(named.st_mode); refused != 0) {
    return std::unexpected(refused);
  }
  // Without O_NONBLOCK, opening a pipe swapped in after the check would wait for a writer.
  open_file file;
  file.fd = unique_fd(::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.fd.valid()) {
    return std::unexpected(errno);
  }
  if (::fstat(file.fd.get(), &file.info) != 0) {
    return std::unexpected(errno);
  }
  if (const int refused = kind_failure(file.info.st_mode); refused != 0) {
    return std::unexpected(refused);
  }
  const int flags = ::fcntl(file.fd.get(), F_GETFL);
  // Writes back the flags just read less one bit, so that the other status flags stay as they
  // were.
  if (flags < 0 || ::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(errno);
  }
  return file;
}

std::expected<std::size_t, std::string> read_at(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t count = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (count >= 0) {
      // A count below `size` is passed on as it is; copy_content advances by it and asks again.
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) {
      return failure(errno);
    }
  }
}

fs_outcome write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return failure(errno);
    }
    if (written == 0) {
      // A regular file never takes nothing; stop rather than try for ever.
      return failure(EIO);
    }
    // A write may take only a part: when 4 of 10 bytes are taken, the next round offers the
    // remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : ".";
}

void sync_parent_folder(const std::filesystem::path& path) {
  const unique_fd fd(::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) {
    ::fsync(fd.get());
  }
}

} // namespace korvane::files::posix
