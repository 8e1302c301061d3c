#pragma once
// The commands that open and save documents in the encoding and with the line ends
// their files have.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/document_watch.hpp"
#include "commands/host_document.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// `open_document`: the text of the regular file at `path`, read as `read_file`
/// reads it and decoded from `encoding`, or from the encoding its bytes show when
/// none is given. Answers `{ document, pieces, encoding, lineEnding, mixedLineEnds }`: the
/// text (no byte-order mark, the file's line ends) stays in `held` under the number
/// `document`, and the page reads it in `pieces` pieces with `read_opened_piece`, then
/// adopts it, so that it crosses once and never in one string. When a
/// save that rewrote the file in place ended with its process before it finished, the
/// answer also holds `leftoverBackup: { path, modified }`: the copy of the earlier content
/// that save kept (beside the file or in the cache folder of `identifier`), and when it
/// was written, in milliseconds since 1970. `watch` remembers the file's identity as
/// the read took it, which the page's next `watch_document` of `path` starts from.
[[nodiscard]] shell::command_result open_document(std::string_view identifier, host_document& held,
                                                  document_watch& watch, const std::string& path,
                                                  const std::optional<std::string>& encoding);

/// `save_document`: the document's text at `version`, whose lines end in "\n", written to
/// `path` with each "\n" made `line_ending` and the text in `encoding` (with its byte-order
/// mark), as `write_file` writes; the document is then clean in that format. Answers null,
/// or without writing anything: `{ unencodable: { character, line, column } }` when the
/// encoding cannot hold a character, `{ resend: true }` when the host's text is not at
/// `version` (the page sends it whole and saves again), or `{ changedOnDisk: true }` when
/// another program changed the watched file since it was read or written and `overwrite`
/// is not set: looked at before the text is encoded and again right before the file
/// changes (the rename, or the rewrite in place), so that of two saves at once the
/// later one is told of the earlier one.
[[nodiscard]] shell::command_result save_document(std::string_view identifier, host_document& document,
                                                  const document_watch& watch, const std::string& path,
                                                  std::int64_t version, const std::string& encoding,
                                                  const std::string& line_ending, bool overwrite);

} // namespace korvane::commands
