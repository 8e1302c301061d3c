#pragma once
// The encodings a document is read and written in: their names as the page shows
// them, their byte-order marks, and strict conversion to and from UTF-8.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/line_ends.hpp"

namespace korvane::files {

/// An encoding a document can be held in, in the order the page lists them.
enum class text_encoding : std::uint8_t {
  utf8,
  utf8_bom,
  utf16_le,
  utf16_be,
  utf32_le,
  utf32_be,
  shift_jis,
  euc_jp,
  iso_2022_jp,
  gb18030,
  big5,
  euc_kr,
  windows_1250,
  windows_1251,
  windows_1252,
  iso_8859_1,
  iso_8859_2,
  iso_8859_5,
  iso_8859_7,
  iso_8859_9,
  iso_8859_15,
  koi8_r,
};

/// Every encoding, in the page's order.
[[nodiscard]] std::span<const text_encoding> all_text_encodings() noexcept;

/// The name the page knows the encoding by, such as "Shift_JIS" or "UTF-16 LE".
[[nodiscard]] std::string_view encoding_name(text_encoding encoding) noexcept;

/// The encoding of that exact name, when this system can convert it.
[[nodiscard]] std::optional<text_encoding> encoding_named(std::string_view name) noexcept;

/// The error text for a name `encoding_named` does not know: "Unknown encoding: <name>".
[[nodiscard]] std::string unknown_encoding_text(std::string_view name);

/// The byte-order mark a file in `encoding` starts with; empty for the encodings
/// that have none.
[[nodiscard]] std::string_view byte_order_mark(text_encoding encoding) noexcept;

/// The encoding whose byte-order mark starts `bytes`. A UTF-32 LE mark is tested
/// before the UTF-16 LE mark it begins with.
[[nodiscard]] std::optional<text_encoding> encoding_by_mark(std::string_view bytes) noexcept;

/// `bytes` in `encoding` as UTF-8, without the encoding's byte-order mark when it
/// starts with one (for "UTF-8" too); nothing when any byte does not decode, or a
/// sequence is cut short at the end.
[[nodiscard]] std::optional<std::string> decode_text(std::string bytes, text_encoding encoding);

/// The first character of a text that an encoding cannot hold, and where the page
/// shows it.
struct unencodable_character {
  /// The character as UTF-8.
  std::string character;
  text_position position;
};

/// Valid UTF-8 `text` in `encoding`, starting with the encoding's byte-order mark
/// when it has one; else the first character the encoding cannot hold.
[[nodiscard]] std::expected<std::string, unencodable_character> encode_text(std::string text, text_encoding encoding);

} // namespace korvane::files
