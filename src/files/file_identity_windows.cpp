/*
 * Reads a file's identity from an open handle; a path is opened just for that, and its handle
 * closes itself once the identity has been read.
 */
#include "files/file_handle_windows.hpp"
#include "files/file_identity.hpp"

namespace korvane::files {

namespace {

std::uint64_t joined(DWORD high, DWORD low) {
  // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 5 give
  // 4,294,967,301.
  return (static_cast<std::uint64_t>(high) << 32U) | low;
}

} // namespace

std::optional<file_identity> identity_of(const std::filesystem::path& path) {
  // Opening with no access reads the attributes of what a link points to, as a save writes it.
  const windows::unique_handle file(
      CreateFileW(path.c_str(), 0, windows::share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // Backup semantics let a folder be opened too, so a folder does not end here merely for being
  // one.
  if (!file.valid()) {
    return std::nullopt;
  }
  return windows::identity_of_handle(file.get());
}

namespace windows {

std::optional<file_identity> identity_of_handle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    return std::nullopt;
  }
  constexpr std::int64_t nanoseconds_per_tick = 100;
  return file_identity{
      .device = info.dwVolumeSerialNumber,
      .file = joined(info.nFileIndexHigh, info.nFileIndexLow),
      .size = joined(info.nFileSizeHigh, info.nFileSizeLow),
      .modified_ns =
          static_cast<std::int64_t>(joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)) *
          nanoseconds_per_tick,
  };
}

} // namespace windows

} // namespace korvane::files
