#pragma once
// Strict conversion between UTF-8 and the encodings that are not UTF-8, one
// implementation per platform. Byte-order marks are handled by the caller.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "files/text_encoding.hpp"

namespace korvane::files {

/// True when this system converts `encoding`.
[[nodiscard]] bool can_convert(text_encoding encoding) noexcept;

/// `bytes` in `encoding` (one `can_convert` accepts, not a UTF-8 one) as UTF-8, or nothing when a byte does
/// not decode or a sequence is cut short at the end.
[[nodiscard]] std::optional<std::string> convert_to_utf8(std::string_view bytes, text_encoding encoding);

/// Valid UTF-8 `text` in `encoding` (one `can_convert` accepts, not a UTF-8 one), without a byte-order mark;
/// else the offset in `text` of the first character the encoding cannot hold.
[[nodiscard]] std::expected<std::string, std::size_t> convert_from_utf8(std::string_view text, text_encoding encoding);

} // namespace korvane::files
