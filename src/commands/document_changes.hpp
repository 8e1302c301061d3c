#pragma once
// The editor's change sets as the page sends them (CodeMirror's `ChangeSet.toJSON()`):
// an array whose items, in order through the old text, are either a number (that many
// UTF-16 units kept) or an array `[removed, line, line…]` (that many units replaced by
// the lines joined with "\n"; only `[removed]` when nothing is put in).

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/document_text.hpp"

namespace korvane::commands {

/// One replacement, at a position of the text as the earlier edits of its set left it.
struct text_edit {
  std::size_t at = 0;
  std::size_t removed = 0;
  std::u16string inserted;
};

/// The edits of a change set, each placed in the text as the ones before it leave it.
/// Fails with a text when the set is malformed or does not span exactly `length` units,
/// the length of the text it was made for; nothing is applied then.
[[nodiscard]] std::expected<std::vector<text_edit>, std::string> read_change_set(const nlohmann::json& changes,
                                                                                 std::size_t length);

/// Applies edits read by `read_change_set` for this text's length.
void apply_edits(document_text& text, const std::vector<text_edit>& edits);

} // namespace korvane::commands
