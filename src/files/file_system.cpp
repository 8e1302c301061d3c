/*
 * Offers simpler forms of the platform's checked read and write, keeping the bytes without the
 * identity and saving without a last-moment check.
 */
#include "files/file_system.hpp"

namespace korvane::files {

std::string too_large_text(std::uint64_t limit) {
  // An exact multiple is given in MiB, so 1048576 reads as "1 MiB" while 1500 reads as "1500
  // bytes".
  constexpr std::uint64_t mebibyte = std::uint64_t{1024} * 1024;
  const std::string amount =
      limit % mebibyte == 0 ? std::to_string(limit / mebibyte) + " MiB" : std::to_string(limit) + " bytes";
  return "File too large to open (more than " + amount + ")";
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t limit) {
  auto read = read_file_with_identity(path, limit);
  if (!read) {
    return std::unexpected(std::move(read.error()));
  }
  return std::move(read->bytes);
}

fs_outcome write_file_safely(const std::filesystem::path& path, std::string_view bytes,
                             const std::filesystem::path& copy_folder) {
  // With an empty check nothing can stop the save, so success needs no look at `written`.
  auto written = write_file_checked(path, bytes, copy_folder, {});
  if (!written) {
    return std::unexpected(std::move(written.error()));
  }
  return {};
}

} // namespace korvane::files
