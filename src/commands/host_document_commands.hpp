#pragma once
// The commands through which the page keeps the host's copy of the open document current:
// a file read is adopted without its text crossing again, change batches are applied, the
// whole text is sent only when the copies have parted, and a page loaded again after its
// web process died takes the unsaved text back.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/host_document.hpp"
#include "shell/command.hpp"

namespace korvane::commands {

/// The answer that asks the page for the whole text: `{ "resend": true }`.
[[nodiscard]] nlohmann::json resend_answer();

/// `read_opened_piece`: piece `index` of the text `open_document` read under number
/// `opened`, as text; the pieces joined in order are that text. Fails with a text when that
/// text is no longer held or has no such piece.
[[nodiscard]] shell::command_result read_opened_piece(const host_document& document, std::int64_t opened,
                                                      std::int64_t index);

/// `adopt_document`: the file read by `open_document` under number `opened` becomes the
/// document at `version`, clean. Answers null, or the resend answer when that text is no
/// longer held. Fails on an unknown encoding or line end.
[[nodiscard]] shell::command_result adopt_document(host_document& document, std::int64_t opened, std::int64_t version,
                                                   std::optional<std::string> path, std::string encoding,
                                                   std::string line_ending);

/// `replace_document`: the page's whole text becomes the document at `version`.
[[nodiscard]] shell::command_result replace_document(host_document& document, std::int64_t version,
                                                     const std::string& text, std::optional<std::string> path,
                                                     std::string encoding, std::string line_ending, bool dirty);

/// `change_document`: one batch of the editor's changes, made for version `base`, which
/// makes it `version`. Answers null, or the resend answer when the host's text is not at
/// `base` or the changes do not fit it.
[[nodiscard]] shell::command_result change_document(host_document& document, std::int64_t base, std::int64_t version,
                                                    const nlohmann::json& changes, std::int64_t cursor);

/// `describe_document`: the document's path, encoding, line end and dirty flag as the page has them.
[[nodiscard]] shell::command_result describe_document(host_document& document, std::optional<std::string> path,
                                                      std::string encoding, std::string line_ending, bool dirty);

/// `recover_document`: the document with unsaved changes, for a page loaded again after its
/// web process died: `{ path, text, encoding, lineEnding, cursor, version }`; null when the
/// document is saved (or none was ever changed). Never fails.
[[nodiscard]] shell::command_result recover_document(const host_document& document);

} // namespace korvane::commands
