#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "files/file_system.hpp"
#include "files/save_names.hpp"
#include "files/save_steps_posix.hpp"

namespace korvane::files {

using posix::failure;
using posix::folder_of;

namespace posix {

std::expected<new_file, int> create_new_file(const std::filesystem::path& folder,
                                             const std::function<std::filesystem::path(unsigned)>& name_for,
                                             mode_t mode) {
  static unsigned attempts_so_far = 0;
  for (unsigned attempt = 0; attempt < save_name_attempts; ++attempt) {
    new_file created{folder / name_for(++attempts_so_far), unique_fd()};
    created.fd = unique_fd(::open(created.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode));
    if (created.fd.valid()) {
      return created;
    }
    if (errno != EEXIST) {
      return std::unexpected(errno);
    }
  }
  return std::unexpected(EEXIST);
}

} // namespace posix

namespace {

// Follows symbolic links to the file that a write should replace. A link whose
// target does not exist yet yields that target, so the write creates it.
std::expected<std::filesystem::path, std::string> real_target(std::filesystem::path path) {
  constexpr int max_links = 40;
  for (int hop = 0; hop < max_links; ++hop) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return path;
    }
    // The size lstat reports can be zero or stale; a target that fills the buffer is
    // read again with a larger one, up to the system's longest path.
    std::string target;
    ssize_t length = 0;
    for (std::size_t size = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 256;; size *= 2) {
      target.resize(size);
      length = ::readlink(path.c_str(), target.data(), target.size());
      if (length < 0 || static_cast<std::size_t>(length) < target.size()) {
        break;
      }
      if (size > PATH_MAX) {
        return failure(ENAMETOOLONG);
      }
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

// Writes `bytes` into the new temporary file, flushes it to the disk and closes it;
// answers the identity the file then has. On failure the temporary is removed.
std::expected<file_identity, std::string> fill_temporary(posix::new_file& temporary, std::string_view bytes) {
  fs_outcome outcome = posix::write_all(temporary.fd.get(), bytes);
  struct stat written {};
  if (outcome && (::fsync(temporary.fd.get()) != 0 || ::fstat(temporary.fd.get(), &written) != 0)) {
    outcome = failure(errno);
  }
  if (outcome && temporary.fd.reset() != 0) {
    outcome = failure(errno);
  }
  if (!outcome) {
    temporary.fd.reset();
    ::unlink(temporary.path.c_str());
    return std::unexpected(std::move(outcome.error()));
  }
  // A rename keeps the file's number and its modification time.
  return posix::identity_from(written);
}

/// The outcome of the rename that ends a save: 0, the rename's errno value, or
/// `stopped_by_check` when the last-moment check stopped it.
constexpr int stopped_by_check = -1;

// Moves the filled temporary over `target` unless `unchanged` says no at the last
// moment; answers 0, the rename's errno value, or `stopped_by_check`. Unless moved, the
// temporary is removed.
int rename_into_place(const posix::new_file& temporary, const std::filesystem::path& target,
                      const last_moment_check& unchanged) {
  if (unchanged && !unchanged()) {
    ::unlink(temporary.path.c_str());
    return stopped_by_check;
  }
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.path.c_str());
    return code;
  }
  posix::sync_parent_folder(target);
  return 0;
}

// What a save whose rename answered `code` did, the new file being `identity`.
std::expected<checked_write, std::string> renamed(int code, const file_identity& identity) {
  if (code == stopped_by_check) {
    return checked_write{};
  }
  if (code != 0) {
    return failure(code);
  }
  return checked_write{.written = true, .identity = identity};
}

std::function<std::filesystem::path(unsigned)> temporary_names_for(const std::filesystem::path& target) {
  return [name = target.filename(), pid = static_cast<std::uint64_t>(::getpid())](unsigned n) {
    return temporary_file_name(name, pid, n);
  };
}

std::expected<checked_write, std::string> create_by_rename(const std::filesystem::path& target, std::string_view bytes,
                                                           const last_moment_check& unchanged) {
  // A new file gets read and write bits for everyone less the umask, as any new file.
  auto temporary = posix::create_new_file(folder_of(target), temporary_names_for(target), 0666);
  if (!temporary) {
    return failure(temporary.error());
  }
  auto filled = fill_temporary(*temporary, bytes);
  if (!filled) {
    return std::unexpected(std::move(filled.error()));
  }
  return renamed(rename_into_place(*temporary, target, unchanged), *filled);
}

// Replaces an existing file by rename when the new file can be everything the old
// one was; nothing when it cannot, and the file must be written in place.
std::optional<std::expected<checked_write, std::string>> replace_by_rename(const posix::open_file& existing,
                                                                           const std::filesystem::path& target,
                                                                           std::string_view bytes,
                                                                           const last_moment_check& unchanged) {
  if (existing.info.st_nlink != 1) {
    return std::nullopt;
  }
  // Private until it has the old file's owner and bits.
  auto temporary = posix::create_new_file(folder_of(target), temporary_names_for(target), 0600);
  if (!temporary) {
    return std::nullopt;
  }
  if (!posix::give_file_properties(existing, temporary->fd.get())) {
    temporary->fd.reset();
    ::unlink(temporary->path.c_str());
    return std::nullopt;
  }
  auto filled = fill_temporary(*temporary, bytes);
  if (!filled) {
    return std::unexpected(std::move(filled.error()));
  }
  const int code = rename_into_place(*temporary, target, unchanged);
  // A sticky folder does not refuse this rename: the temporary got the file's owner
  // above, which only that owner or a privileged user can give, and both may rename
  // over the file. A folder that takes new names but lets none be replaced
  // (append-only), or a file system or security module that forbids the rename,
  // refuses it; the file is then written in place.
  if (code == EPERM || code == EACCES) {
    return std::nullopt;
  }
  return renamed(code, *filled);
}

} // namespace

std::expected<checked_write, std::string> write_file_checked(const std::filesystem::path& path, std::string_view bytes,
                                                             const std::filesystem::path& copy_folder,
                                                             const last_moment_check& unchanged) {
  if (auto usable = check_file_path(path); !usable) {
    return std::unexpected(std::move(usable.error()));
  }
  auto target = real_target(path);
  if (!target) {
    return std::unexpected(std::move(target.error()));
  }
  posix::remove_stale_temporaries(*target);
  struct stat named {};
  if (::stat(target->c_str(), &named) != 0) {
    if (errno != ENOENT) {
      return failure(errno);
    }
    return create_by_rename(*target, bytes, unchanged);
  }
  // Opening for writing is what tells whether the user may change this file; a file
  // that cannot be read can still be replaced, though not written in place.
  auto existing = posix::open_regular_file(*target, O_RDWR);
  if (!existing && existing.error() == EACCES) {
    existing = posix::open_regular_file(*target, O_WRONLY);
  }
  if (!existing) {
    return failure(existing.error());
  }
  // The administrator passes the system's check above. A file that no one may write
  // was marked read-only on purpose, and a save must not quietly undo that mark:
  // it is refused to every writer alike, as careful editors refuse it without force.
  if ((existing->info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return failure(EACCES);
  }
  auto replaced = replace_by_rename(*existing, *target, bytes, unchanged);
  auto written =
      replaced ? std::move(*replaced) : posix::write_in_place(*existing, *target, bytes, copy_folder, unchanged);
  if (written && written->written) {
    for (const auto& copy : posix::leftover_copies(*target, copy_folder)) {
      ::unlink(copy.c_str());
    }
  }
  return written;
}

std::optional<leftover_copy> find_leftover_copy(const std::filesystem::path& path,
                                                const std::filesystem::path& copy_folder) {
  const auto target = real_target(path);
  if (!target) {
    return std::nullopt;
  }
  std::optional<leftover_copy> newest;
  for (auto& copy : posix::leftover_copies(*target, copy_folder)) {
    struct stat info {};
    if (::stat(copy.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    const std::int64_t modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 +
                                  static_cast<std::int64_t>(info.st_mtim.tv_nsec / 1000000);
    if (!newest || modified > newest->modified_ms) {
      newest = leftover_copy{std::move(copy), modified};
    }
  }
  return newest;
}

} // namespace korvane::files
