/*
 * Turns what stat or fstat reports into a file_identity, through one conversion, so that a path
 * and an open descriptor give comparable values.
 */
#include "files/file_identity.hpp"

#include <sys/stat.h>

#include "files/file_descriptor_posix.hpp"

namespace korvane::files {

namespace posix {

file_identity identity_from(const struct stat& info) {
  // A time of 2 s and 5 ns becomes 2,000,000,005.
  constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
  return file_identity{
      .device = static_cast<std::uint64_t>(info.st_dev),
      .file = static_cast<std::uint64_t>(info.st_ino),
      .size = static_cast<std::uint64_t>(info.st_size),
      .modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * nanoseconds_per_second + info.st_mtim.tv_nsec,
  };
}

} // namespace posix

std::optional<file_identity> identity_of(const std::filesystem::path& path) {
  struct stat info {};
  // stat, unlike lstat, follows a symbolic link to its target.
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return posix::identity_from(info);
}

} // namespace korvane::files
