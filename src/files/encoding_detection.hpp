#pragma once
// Finding the encoding a file was written in from its bytes alone.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_encoding.hpp"

namespace korvane::files {

/// The text with which a file whose encoding cannot be found is refused.
inline constexpr std::string_view not_text_file_text =
    "Not a text file in an encoding korvane reads (binary data or an unknown encoding)";

/// A file's text and the encoding it was read in.
struct detected_text {
  std::string text;
  text_encoding encoding;
};

/// A file's bytes decoded by what they show, each step strict: a byte-order mark
/// decides; else ISO-2022-JP's escape sequences; else UTF-16's zero bytes; else
/// valid UTF-8 is UTF-8; else the system detector's guess, then the encodings
/// `fallback_encodings` lists for `locale`, the first whose text holds no stray
/// control characters (`reads_as_text`). A guess from a handful of non-ASCII bytes
/// is weak, so when the locale's own encodings come first it is tried after them.
/// Nothing when no step decodes cleanly, and for bytes that are not UTF-8 or UTF-16
/// and hold a zero byte, which no text in the other encodings without a mark holds.
[[nodiscard]] std::optional<detected_text> decode_detected(std::string bytes, std::string_view locale);

/// The encodings tried, strictly and in this order, on bytes the detector has no
/// answer for: those written where the language of `locale` (a POSIX locale name
/// such as "ja_JP.UTF-8") is spoken, then Windows-1252.
[[nodiscard]] std::vector<text_encoding> fallback_encodings(std::string_view locale);

/// The locale the user's text is in, by the POSIX order LC_ALL, LC_CTYPE, LANG;
/// empty when none is set (and on Windows, which decodes no such encoding).
[[nodiscard]] std::string user_text_locale();

/// The system detector's guess at the encoding of `bytes`, which are neither
/// marked nor UTF-8; nothing when it has none of the list.
[[nodiscard]] std::optional<text_encoding> guess_encoding(std::string_view bytes);

} // namespace korvane::files
