#pragma once
// How a file path crosses the bridge as text. Paths on this system are bytes and
// need not be UTF-8, while the page only holds Unicode text, so every byte that is
// not part of well-formed UTF-8 travels as one private-use character,
// U+EF80 + (byte − 0x80). A UTF-8 sequence that itself encodes U+EF80…U+EFFF is
// carried byte by byte the same way, so the text always leads back to the very
// same bytes: caf\xE9.txt becomes "caf\u{EFE9}.txt" and is opened as caf\xE9.txt.
// Paths that are valid UTF-8 (nearly all of them) cross unchanged.

#include <string>
#include <string_view>

namespace korvane::shell {

/// The text form of the path `bytes`; always valid UTF-8.
[[nodiscard]] std::string path_to_text(std::string_view bytes);

/// The path bytes that `text` (valid UTF-8) stands for: the inverse of `path_to_text`.
[[nodiscard]] std::string path_from_text(std::string_view text);

} // namespace korvane::shell
