#pragma once
// The file-system operations behind the commands, one implementation per platform.
// Every failure answers the operating system's error text or one of the texts below.
// Only regular files are read or replaced, and no operation blocks on a special file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_identity.hpp"

namespace korvane::files {

/// Success, or the error text.
using fs_outcome = std::expected<void, std::string>;

/// The bound of a read of the settings file or a theme file. The largest settings
/// file a save writes (ten recent paths of 4,095 characters) holds about 160 KB.
inline constexpr std::uint64_t small_file_size_limit = std::uint64_t{1024} * 1024;

/// The text with which a read or a save refuses a pipe, a socket or a device.
inline constexpr std::string_view not_regular_file_text = "Not a regular file";

/// The text with which a read refuses a file of more than `limit` bytes, such as
/// "File too large to open (more than 256 MiB)".
[[nodiscard]] std::string too_large_text(std::uint64_t limit);

/// The path named by UTF-8 text, used unchanged (a relative path is taken from the
/// current directory). Text holding U+0000, which no path can hold, fails with the
/// system's invalid-argument text before anything touches the disk.
[[nodiscard]] std::expected<std::filesystem::path, std::string> path_from_utf8(std::string_view text);

/// The path of a user's document, named by the page in the text form paths cross
/// the bridge in (`shell/path_text.hpp`): on this system every private-use
/// character U+EF80…U+EFFF stands for one byte of a name that is not UTF-8. Fails
/// like `path_from_utf8`.
[[nodiscard]] std::expected<std::filesystem::path, std::string> document_path(std::string_view text);

/// The path as UTF-8 text; parts that are not valid Unicode become U+FFFD.
[[nodiscard]] std::string path_to_utf8(const std::filesystem::path& path);

/// The whole content of the regular file at `path`, at most `limit` bytes. A file
/// whose size exceeds the limit is refused before it is read, and so is one that
/// grows past it while being read. A directory fails with the system's text,
/// anything else that is not a regular file with `not_regular_file_text`.
[[nodiscard]] std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                                      std::uint64_t limit);

/// A file's content with the identity of the file it came from.
struct file_read {
  std::string bytes;
  /// What the descriptor the bytes were read from reported when it was opened, before the
  /// first byte was read: a change made while the file was being read differs from it.
  file_identity identity;
};

/// Reads as `read_whole_file` does, and takes the file's identity in the same open.
[[nodiscard]] std::expected<file_read, std::string> read_file_with_identity(const std::filesystem::path& path,
                                                                            std::uint64_t limit);

/// Fails, with the system's text for such a path, when `path` is empty or names no
/// file (it ends in a separator). Nothing is touched.
[[nodiscard]] fs_outcome check_file_path(const std::filesystem::path& path);

/// Creates `path` and every missing ancestor; existing directories are left alone.
/// A file where a folder should be fails with the system's "Not a directory" text.
[[nodiscard]] fs_outcome make_directories(const std::filesystem::path& path);

/// Makes `bytes` the whole content of the file at `path`, never leaving a half
/// written file behind. A symbolic link is followed to the real file. A new file, or
/// an existing one whose every property a new file can be given (one link, a folder
/// the user may write, owner, group, permission bits, extended attributes and access
/// lists), is replaced atomically: a temporary file beside it is written, flushed to
/// the disk and renamed over it. Any other existing file is rewritten in place, its
/// old content first kept as a copy beside it, or in `copy_folder` when its own
/// folder cannot take one, until the new content is on the disk. On failure the
/// old file is left as it was, or its copy stays. Temporary files that earlier saves
/// of the same file left behind when their process ended are removed. A directory,
/// pipe, socket or device is refused before anything is created, and so is a path
/// that `check_file_path` refuses. A file without any write permission bit is
/// refused with the system's "Permission denied" text, also to a privileged user
/// whom the system would let write it.
[[nodiscard]] fs_outcome write_file_safely(const std::filesystem::path& path, std::string_view bytes,
                                           const std::filesystem::path& copy_folder);

/// Asked by a save at the last moment before it changes the file at its path: right
/// before the new file is renamed over it, or before a rewrite in place cuts it short.
/// False stops the save and nothing is changed.
using last_moment_check = std::function<bool()>;

/// What `write_file_checked` did.
struct checked_write {
  /// False when the last-moment check stopped the save.
  bool written = false;
  /// The file as the save left it, read from the descriptor it wrote through; when written.
  std::optional<file_identity> identity;
};

/// Writes as `write_file_safely` does, asking `unchanged` (when given) at the last
/// moment before the file changes, so that a change another program made since the
/// caller last looked is never written over.
[[nodiscard]] std::expected<checked_write, std::string> write_file_checked(const std::filesystem::path& path,
                                                                           std::string_view bytes,
                                                                           const std::filesystem::path& copy_folder,
                                                                           const last_moment_check& unchanged);

/// A copy of a file's earlier content that a save rewriting the file in place kept
/// and never removed, because its process ended before the save finished: the file
/// itself may be cut short.
struct leftover_copy {
  std::filesystem::path path;
  /// When the copy was last written, in milliseconds since 1970 (UTC).
  std::int64_t modified_ms = 0;
};

/// The newest leftover copy of the file at `path` (symbolic links followed), beside
/// it or in `copy_folder`; nothing when there is none. A finished save of the file
/// (`write_file_safely`) removes them all, its new content being the user's choice.
[[nodiscard]] std::optional<leftover_copy> find_leftover_copy(const std::filesystem::path& path,
                                                              const std::filesystem::path& copy_folder);

/// Removes the file at `path`; a file that does not exist counts as removed.
[[nodiscard]] fs_outcome remove_file_if_present(const std::filesystem::path& path);

/// True when something exists at `path` and can be examined.
[[nodiscard]] bool path_exists(const std::filesystem::path& path);

/// The names of the regular files in the directory at `path` (symbolic links are
/// followed), as UTF-8 (lossy). Entries that cannot be examined are skipped.
[[nodiscard]] std::expected<std::vector<std::string>, std::string>
list_regular_files(const std::filesystem::path& path);

} // namespace korvane::files
