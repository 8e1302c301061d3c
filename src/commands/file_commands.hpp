#pragma once
// The commands that read and write whole documents and name the configuration
// directory.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "files/file_system.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// The largest document `read_file` opens: what still arrives whole through the
/// bridge into the page (1 GiB never does). Near the bound an open takes tens of
/// seconds and stalls the window for seconds; docs/commands.md has the figures.
inline constexpr std::uint64_t document_size_limit = std::uint64_t{256} * 1024 * 1024;

/// `read_file`: the whole UTF-8 text of the regular file at `path`, exactly as
/// stored, at most `document_size_limit` bytes.
[[nodiscard]] shell::command_result read_file(const std::string& path);

/// The bytes of the document at `path` (the bridge's text form), read as
/// `read_file` reads them, with the identity of the file they came from; else the error text.
[[nodiscard]] std::expected<files::file_read, std::string> read_document_bytes(const std::string& path);

/// `write_file`: makes `content` the whole content of the file at `path`, creating
/// missing parent folders first; see `write_file_safely` for how the file is
/// replaced. `identifier` names the application's cache folder, where the old
/// content is kept if a rewrite in place cannot keep it beside the file. Answers null.
[[nodiscard]] shell::command_result write_file(std::string_view identifier, const std::string& path,
                                               const std::string& content);

/// Makes `bytes` the whole content of the document at `path` (the bridge's text
/// form), as `write_file` does, unless `unchanged` (when given) says no at the last
/// moment before the file changes (`files::write_file_checked`).
[[nodiscard]] std::expected<files::checked_write, std::string>
write_document_bytes(std::string_view identifier, const std::string& path, std::string_view bytes,
                     const files::last_moment_check& unchanged = {});

/// `get_config_dir`: the configuration directory's path as text.
[[nodiscard]] shell::command_result get_config_dir(std::string_view identifier);

} // namespace korvane::commands
