#include "commands/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "commands/os_error.hpp"
#include "commands/utf8.hpp"

namespace korvane::commands {

namespace {

// Closes a descriptor when the scope ends.
class unique_fd {
public:
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  ~unique_fd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }

  // Closes now and reports the close's own failure, which can carry a write error.
  int reset() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

private:
  int fd_;
};

std::unexpected<std::string> failure(int code) {
  return std::unexpected(os_error_text(code));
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
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Follows symbolic links to the file that a write should replace. A link whose
// target does not exist yet yields that target, so the write creates it.
std::expected<std::filesystem::path, std::string> real_target(std::filesystem::path path) {
  constexpr int max_links = 40;
  for (int hop = 0; hop < max_links; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return path;
    }
    // The size lstat reports can be zero or stale; grow until the whole target fits.
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    ssize_t length = 0;
    while ((length = ::readlink(path.c_str(), target.data(), target.size())) >= 0 &&
           static_cast<std::size_t>(length) == target.size()) {
      target.resize(target.size() * 2);
    }
    if (length < 0) {
      return failure(errno);
    }
    target.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(target);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return failure(ELOOP);
}

// Creates a new, empty file beside `target` that no one else uses.
std::expected<std::filesystem::path, std::string> create_temporary(const std::filesystem::path& target, int& fd) {
  // A name near the system's limit must still leave room for the temporary's additions.
  constexpr std::size_t kept_name_bytes = 200;
  static unsigned counter = 0;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string base = target.filename().native().substr(0, kept_name_bytes);
  for (;;) {
    std::filesystem::path candidate =
        folder / ("." + base + ".korvane-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp");
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      return candidate;
    }
    if (errno != EEXIST) {
      return failure(errno);
    }
  }
}

// Makes the rename durable; a failure here leaves the new content in place, so it
// is not reported.
void sync_folder(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const unique_fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) {
    ::fsync(fd.get());
  }
}

fs_outcome fill_temporary(unique_fd& fd, const std::filesystem::path& target, std::string_view bytes) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
    return failure(errno);
  }
  if (auto written = write_all(fd.get(), bytes); !written) {
    return written;
  }
  if (::fsync(fd.get()) != 0) {
    return failure(errno);
  }
  if (fd.reset() != 0) {
    return failure(errno);
  }
  return {};
}

} // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(text);
}

std::string path_to_utf8(const std::filesystem::path& path) {
  return to_utf8_lossy(path.native());
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  const unique_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return failure(errno);
  }
  struct stat info {};
  std::size_t expected_size = 0;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
    expected_size = static_cast<std::size_t>(info.st_size);
  }
  // One read of the known size, then smaller reads until the end in case the file grew.
  std::string content(expected_size + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) {
      content.resize(content.size() + std::size_t{64} * 1024);
    }
    const ssize_t count = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return failure(errno);
    }
    if (count == 0) {
      break;
    }
    filled += static_cast<std::size_t>(count);
  }
  content.resize(filled);
  return content;
}

fs_outcome make_directories(const std::filesystem::path& path) {
  if (path.empty() || ::mkdir(path.c_str(), 0777) == 0) {
    return {};
  }
  int code = errno;
  if (code == ENOENT) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty() || parent == path) {
      return failure(code);
    }
    if (auto created = make_directories(parent); !created) {
      return created;
    }
    if (::mkdir(path.c_str(), 0777) == 0) {
      return {};
    }
    code = errno;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return {};
  }
  return failure(code);
}

fs_outcome write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  if (path.empty()) {
    return failure(ENOENT);
  }
  if (!path.has_filename()) {
    return failure(EISDIR);
  }
  auto target = real_target(path);
  if (!target) {
    return std::unexpected(std::move(target.error()));
  }
  // Renaming over a file needs no permission on the file itself; a file its owner
  // made read-only must still refuse new content, as a write in place would.
  if (::access(target->c_str(), F_OK) == 0 && ::access(target->c_str(), W_OK) != 0) {
    return failure(errno);
  }
  int raw_fd = -1;
  auto temporary = create_temporary(*target, raw_fd);
  if (!temporary) {
    return std::unexpected(std::move(temporary.error()));
  }
  unique_fd fd(raw_fd);
  auto filled = fill_temporary(fd, *target, bytes);
  if (filled && ::rename(temporary->c_str(), target->c_str()) != 0) {
    filled = failure(errno);
  }
  if (!filled) {
    fd.reset();
    ::unlink(temporary->c_str());
    return filled;
  }
  sync_folder(*target);
  return {};
}

fs_outcome remove_file_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return failure(errno);
  }
  return {};
}

bool path_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<std::vector<std::string>, std::string> list_directory_names(const std::filesystem::path& path) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) {
    return failure(errno);
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") {
      names.push_back(to_utf8_lossy(name));
    }
  }
  ::closedir(folder);
  return names;
}

} // namespace korvane::commands
