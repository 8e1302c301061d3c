#pragma once
// Signs in a file's bytes that name its encoding before the system detector is
// asked: the escape sequences of ISO-2022-JP, the zero bytes of UTF-16 without a
// mark, and whether decoded text reads as text at all.

#include <optional>
#include <string_view>

#include "files/text_encoding.hpp"

namespace korvane::files {

/// True when `bytes` are all 7-bit and switch to a JIS character set with one of
/// ISO-2022-JP's escape sequences (ESC $ @, ESC $ B, ESC ( J). Such bytes are also
/// valid UTF-8, which would show the escapes as text.
[[nodiscard]] bool has_iso_2022_jp_escapes(std::string_view bytes) noexcept;

/// UTF-16 LE or BE by the pattern of zero bytes that text without a mark shows:
/// each character below U+0100 (Latin letters, digits, spaces, line ends) has a zero
/// high byte, which falls on the odd bytes in LE and on the even ones in BE.
/// Nothing when the length is odd, there is no zero byte, or the zero bytes do not
/// fall mostly on one side.
[[nodiscard]] std::optional<text_encoding> utf16_by_zero_bytes(std::string_view bytes) noexcept;

/// True when decoded `text` (UTF-8) holds no control character but tab, the line
/// ends, form feed and escape: a decoding that yields other controls (zero, DEL and
/// U+0080…U+009F among them) is binary data, or text in another encoding, read as text.
[[nodiscard]] bool reads_as_text(std::string_view text) noexcept;

} // namespace korvane::files
