#pragma once
// The commands that open and save documents in the encoding and with the line ends
// their files have.

#include <optional>
#include <string>
#include <string_view>

#include "commands/document_watch.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// `open_document`: the text of the regular file at `path`, read as `read_file`
/// reads it and decoded from `encoding`, or from the encoding its bytes show when
/// none is given. Answers `{ text, encoding, lineEnding, mixedLineEnds }`; the text
/// has no byte-order mark and keeps the file's line ends. When a save that rewrote
/// the file in place ended with its process before it finished, the answer also
/// holds `leftoverBackup: { path, modified }`: the copy of the earlier content that
/// save kept (beside the file or in the cache folder of `identifier`), and when it
/// was written, in milliseconds since 1970.
[[nodiscard]] shell::command_result open_document(std::string_view identifier, const std::string& path,
                                                  const std::optional<std::string>& encoding);

/// `save_document`: `content`, whose lines end in "\n", written to `path` with each
/// "\n" made `line_ending` and the text in `encoding` (with its byte-order mark),
/// as `write_file` writes. Answers null, or without writing anything `{ unencodable:
/// { character, line, column } }` when the encoding cannot hold a character, or `{
/// changedOnDisk: true }` when another program changed the watched file since it was
/// read or written and `overwrite` is not set.
[[nodiscard]] shell::command_result save_document(std::string_view identifier, const document_watch& watch,
                                                  const std::string& path, std::string content,
                                                  const std::string& encoding, const std::string& line_ending,
                                                  bool overwrite);

} // namespace korvane::commands
