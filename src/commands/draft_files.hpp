#pragma once
// The file operations under the draft store, one implementation per platform: a
// folder and files only the user can read, writes that reach the disk before they
// count, and a lock a running window holds on its draft.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.hpp"

namespace korvane::commands::draft_files {

/// Creates `folder` and its missing ancestors; a folder it creates can be opened by
/// the user alone. Fails when something else than a folder is at `folder`, and where
/// the system has owners, when it is a symbolic link, another user's folder, or one
/// that others may write to: nobody else may put a draft there.
[[nodiscard]] files::fs_outcome make_private_folder(const std::filesystem::path& folder);

/// Makes `bytes` the whole content of the file at `path`, which only the user may
/// read or write, and flushes it to the disk. A symbolic link there is refused.
[[nodiscard]] files::fs_outcome write_private_file(const std::filesystem::path& path, std::string_view bytes);

/// Renames `from` over `to` and flushes the folder, so the new name survives a crash.
[[nodiscard]] files::fs_outcome rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

/// An exclusive lock on a lock file, held by this open file until it is let go. A
/// second open of the same file, in this process or another, cannot take it.
class file_lock {
public:
  /// Takes the lock on the file at `path`, created when missing, without waiting:
  /// nothing when another open file holds it or the file was removed meanwhile.
  [[nodiscard]] static std::expected<std::optional<file_lock>, std::string> try_take(const std::filesystem::path& path);

  file_lock(file_lock&& other) noexcept;
  file_lock& operator=(file_lock&& other) noexcept;
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;
  ~file_lock();

  /// Removes the lock file and lets the lock go; whoever opened the file before the
  /// removal finds it gone once it takes the lock.
  void remove_and_release();

private:
  file_lock(std::intptr_t handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  void release() noexcept;

  std::intptr_t handle_;
  std::filesystem::path path_;
};

} // namespace korvane::commands::draft_files
