#pragma once
// The file-system operations behind the commands, one implementation per platform.
// Every failure answers the operating system's error text.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::commands {

/// Success, or the operating system's error text.
using fs_outcome = std::expected<void, std::string>;

/// The path named by UTF-8 text, used unchanged (a relative path is taken from the
/// current directory).
[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view text);

/// The path as UTF-8 text; parts that are not valid Unicode become U+FFFD.
[[nodiscard]] std::string path_to_utf8(const std::filesystem::path& path);

/// The whole content of the file at `path`.
[[nodiscard]] std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

/// Creates `path` and every missing ancestor; existing directories are left alone.
[[nodiscard]] fs_outcome make_directories(const std::filesystem::path& path);

/// Replaces the content of the file at `path` with `bytes` atomically: a temporary
/// file beside the target is written, flushed to the disk and renamed over it. A
/// symbolic link is followed to the real file, an existing file keeps its permission
/// bits, and on failure the old file is left as it was and the temporary removed.
/// An empty path, or one that names no file, fails before anything is created.
[[nodiscard]] fs_outcome write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

/// Removes the file at `path`; a file that does not exist counts as removed.
[[nodiscard]] fs_outcome remove_file_if_present(const std::filesystem::path& path);

/// True when something exists at `path` and can be examined.
[[nodiscard]] bool path_exists(const std::filesystem::path& path);

/// The names of the entries of the directory at `path` as UTF-8 (lossy), without
/// "." and "..". Entries that cannot be read are skipped.
[[nodiscard]] std::expected<std::vector<std::string>, std::string>
list_directory_names(const std::filesystem::path& path);

} // namespace korvane::commands
