#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "files/save_names.hpp"
#include "files/save_steps_posix.hpp"

namespace korvane::files::posix {

namespace {

// Copies the first `size` bytes of `from` (fewer if it is shorter) to the position
// of `to`.
fs_outcome copy_content(int from, int to, std::uint64_t size) {
  std::string buffer(std::size_t{1} << 20, '\0');
  std::uint64_t offset = 0;
  while (offset < size) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
    const auto count = read_at(from, buffer.data(), wanted, offset);
    if (!count) {
      return std::unexpected(count.error());
    }
    if (*count == 0) {
      break;
    }
    if (auto written = write_all(to, std::string_view(buffer.data(), *count)); !written) {
      return written;
    }
    offset += *count;
  }
  return {};
}

// Replaces the whole content of `fd` with what `fill(fd)` writes, then flushes it.
template <typename Fill> fs_outcome rewrite(int fd, Fill fill) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    return failure(errno);
  }
  if (auto filled = fill(fd); !filled) {
    return filled;
  }
  if (::fsync(fd) != 0) {
    return failure(errno);
  }
  return {};
}

// A copy of the old content in `folder`, on the disk before the file is touched.
std::expected<new_file, std::string> copy_into(const open_file& file, const std::filesystem::path& folder,
                                               const std::filesystem::path& target_name, bool hidden) {
  const auto pid = static_cast<std::uint64_t>(::getpid());
  // The copy may hold private text: only its owner may read it.
  auto copy = create_new_file(
      folder, [&](unsigned n) { return kept_copy_name(target_name, pid, n, hidden); }, 0600);
  if (!copy) {
    return failure(copy.error());
  }
  fs_outcome kept = copy_content(file.fd.get(), copy->fd.get(), static_cast<std::uint64_t>(file.info.st_size));
  if (kept && ::fsync(copy->fd.get()) != 0) {
    kept = failure(errno);
  }
  if (!kept) {
    copy->fd.reset();
    ::unlink(copy->path.c_str());
    return std::unexpected(std::move(kept.error()));
  }
  sync_parent_folder(copy->path);
  return std::move(*copy);
}

std::expected<new_file, std::string> keep_old_content(const open_file& file, const std::filesystem::path& target,
                                                      const std::filesystem::path& copy_folder) {
  auto copy = copy_into(file, folder_of(target), target.filename(), true);
  if (copy || copy_folder.empty()) {
    return copy;
  }
  if (auto created = make_directories(copy_folder); !created) {
    return std::unexpected(std::move(created.error()));
  }
  return copy_into(file, copy_folder, kept_copy_name_in_shared_folder(target), false);
}

} // namespace

std::expected<checked_write, std::string> write_in_place(const open_file& file, const std::filesystem::path& target,
                                                         std::string_view bytes,
                                                         const std::filesystem::path& copy_folder,
                                                         const last_moment_check& unchanged) {
  if ((::fcntl(file.fd.get(), F_GETFL) & O_ACCMODE) != O_RDWR) {
    // Without reading the file no copy of it can be kept.
    return failure(EACCES);
  }
  auto copy = keep_old_content(file, target, copy_folder);
  if (!copy) {
    return std::unexpected(std::move(copy.error()));
  }
  if (unchanged && !unchanged()) {
    ::unlink(copy->path.c_str());
    return checked_write{};
  }
  const fs_outcome written = rewrite(file.fd.get(), [bytes](int fd) { return write_all(fd, bytes); });
  if (written) {
    ::unlink(copy->path.c_str());
    struct stat now {};
    const bool known = ::fstat(file.fd.get(), &now) == 0;
    return checked_write{.written = true, .identity = known ? std::optional(identity_from(now)) : std::nullopt};
  }
  // Put the old content back; only if that fails too does the copy stay for the user.
  struct stat kept {};
  if (::fstat(copy->fd.get(), &kept) == 0 && rewrite(file.fd.get(), [&](int fd) {
        return copy_content(copy->fd.get(), fd, static_cast<std::uint64_t>(kept.st_size));
      })) {
    ::unlink(copy->path.c_str());
  }
  return std::unexpected(written.error());
}

} // namespace korvane::files::posix
