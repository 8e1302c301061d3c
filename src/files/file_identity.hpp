#pragma once
// Which file a path names and in what state: enough to tell that another program
// changed it, replaced it, or put a link to another file in its place.

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace korvane::files {

/// The file a path names (device and file number) and its state (size, time of the
/// last change of its content in nanoseconds). Two readings of an untouched file
/// are equal; a rewrite, a replace by rename or another file linked in differ.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;

  friend bool operator==(const file_identity&, const file_identity&) = default;
};

/// The identity of what `path` names now, symbolic links followed as a save follows
/// them; nothing when nothing is there or it cannot be examined.
[[nodiscard]] std::optional<file_identity> identity_of(const std::filesystem::path& path);

} // namespace korvane::files
