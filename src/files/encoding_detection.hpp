#pragma once
// Finding the encoding a file was written in from its bytes alone.

#include <optional>
#include <string>
#include <string_view>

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

/// A file's bytes decoded by what they show: a byte-order mark decides; else valid
/// UTF-8 is UTF-8; else the system detector's guess, decoded strictly. Nothing when
/// the guess is not an encoding of the list or does not decode cleanly, and for
/// bytes that are not UTF-8 and hold a zero byte, which no text in the other
/// encodings without a mark holds.
[[nodiscard]] std::optional<detected_text> decode_detected(std::string bytes);

/// The system detector's guess at the encoding of `bytes`, which are neither
/// marked nor UTF-8; nothing when it has none of the list.
[[nodiscard]] std::optional<text_encoding> guess_encoding(std::string_view bytes);

} // namespace korvane::files
