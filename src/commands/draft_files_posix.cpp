#include "commands/draft_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/os_error.hpp"

namespace korvane::commands::draft_files {
namespace {

constexpr mode_t private_folder_mode = 0700;
constexpr mode_t private_file_mode = 0600;

/// The failure for the last system error, naming what was done to which path.
std::unexpected<std::string> failed(const char* what, const std::filesystem::path& path) {
  return std::unexpected(std::string(what) + " " + path.string() + ": " + files::last_os_error_text());
}

/// Closes a descriptor on every path out of a function.
class descriptor {
public:
  explicit descriptor(int fd) : fd_(fd) {}
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  ~descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] int take() { return std::exchange(fd_, -1); }

private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

} // namespace

files::fs_outcome make_private_folder(const std::filesystem::path& folder) {
  if (auto parent = files::make_directories(folder.parent_path()); !parent) {
    return parent;
  }
  if (::mkdir(folder.c_str(), private_folder_mode) != 0 && errno != EEXIST) {
    return failed("cannot create", folder);
  }
  // Whoever can put files in the folder can put words in a restored draft that the next
  // save writes to the user's file: only a real folder of the user's alone is used. The
  // checks are made on the folder opened, as ssh and gpg do, so no link is followed and
  // nothing can be swapped in between the look and the use.
  const descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (opened.get() < 0) {
    // A link is refused with ELOOP or, with O_DIRECTORY, ENOTDIR: the entry itself says which.
    struct stat entry {};
    if ((errno == ELOOP || errno == ENOTDIR) && ::lstat(folder.c_str(), &entry) == 0) {
      return std::unexpected(folder.string() +
                             (S_ISLNK(entry.st_mode) ? " is a symbolic link, not a folder" : " is not a folder"));
    }
    return failed("cannot open", folder);
  }
  struct stat status {};
  if (::fstat(opened.get(), &status) != 0) {
    return failed("cannot examine", folder);
  }
  if (status.st_uid != ::geteuid()) {
    return std::unexpected(folder.string() + " belongs to another user");
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected(folder.string() + " can be written by other users");
  }
  return {};
}

files::fs_outcome write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, private_file_mode));
  if (file.get() < 0) {
    return failed("cannot create", path);
  }
  // A file left by an earlier run may have been given other permissions.
  if (::fchmod(file.get(), private_file_mode) != 0 || !write_all(file.get(), bytes) || ::fsync(file.get()) != 0) {
    return failed("cannot write", path);
  }
  if (::close(file.take()) != 0) {
    return failed("cannot write", path);
  }
  return {};
}

files::fs_outcome rename_durably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return failed("cannot rename", from);
  }
  const auto folder_path = to.parent_path();
  const descriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0 || ::fsync(folder.get()) != 0) {
    return failed("cannot flush", folder_path);
  }
  return {};
}

std::expected<std::optional<file_lock>, std::string> file_lock::try_take(const std::filesystem::path& path) {
  descriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, private_file_mode));
  if (file.get() < 0) {
    return failed("cannot open", path);
  }
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return std::nullopt;
    }
    return failed("cannot lock", path);
  }
  // The holder removes the file before it lets the lock go: a lock taken on a file
  // no longer at the path guards nothing.
  struct stat held {};
  struct stat named {};
  if (::fstat(file.get(), &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    return std::nullopt;
  }
  return file_lock(file.take(), path);
}

void file_lock::remove_and_release() {
  if (handle_ >= 0) {
    ::unlink(path_.c_str());
  }
  release();
}

void file_lock::release() noexcept {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
    handle_ = -1;
  }
}

} // namespace korvane::commands::draft_files
