#pragma once
// The names of the files a save makes beside the file it saves: the temporary file
// that is renamed over it, and the copy of the old content kept while a file is
// rewritten in place. Both carry the saving process's id, so that a later save can
// tell what an ended process left behind.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace korvane::files {

/// How many names a save tries for a new file before it gives up with the last error.
inline constexpr unsigned save_name_attempts = 100;

/// ".<name>.korvane-<pid>-<n>.tmp": the temporary file that attempt `n` of process
/// `pid` writes before renaming it over the file named `target_name`. Very long
/// names are cut so that the result stays within the system's limit.
[[nodiscard]] std::filesystem::path temporary_file_name(const std::filesystem::path& target_name, std::uint64_t pid,
                                                        unsigned n);

/// "<name>.korvane-<pid>-<n>.backup", with a leading full stop when `hidden`: where
/// a save keeps the old content of `target_name` while it rewrites the file in place.
[[nodiscard]] std::filesystem::path kept_copy_name(const std::filesystem::path& target_name, std::uint64_t pid,
                                                   unsigned n, bool hidden);

/// The name the copy of the file at `target` takes in the shared copy folder instead
/// of its bare file name: that name and a hash of the whole path, so that copies of
/// two files of one name in different folders are never taken for each other.
[[nodiscard]] std::filesystem::path kept_copy_name_in_shared_folder(const std::filesystem::path& target);

/// The process id in `entry_name` when it names a copy of `target_name`'s old content
/// (see `kept_copy_name`, hidden or not as `hidden` says); nothing for any other name
/// and for an id of 0.
[[nodiscard]] std::optional<std::uint64_t> kept_copy_owner(const std::filesystem::path& entry_name,
                                                           const std::filesystem::path& target_name, bool hidden);

/// The process id in `entry_name` when it names a temporary file of a save of
/// `target_name` (see `temporary_file_name`); nothing for any other name, and for an
/// id of 0, which no process has.
[[nodiscard]] std::optional<std::uint64_t> temporary_file_owner(const std::filesystem::path& entry_name,
                                                                const std::filesystem::path& target_name);

} // namespace korvane::files
