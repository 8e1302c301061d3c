#pragma once
// Conversions between the UTF-8 text of the commands and the UTF-16 text of the
// Windows interfaces.

#include <string>
#include <string_view>

namespace korvane::files {

/// UTF-16 text as UTF-8; unpaired surrogates become U+FFFD.
[[nodiscard]] std::string utf16_to_utf8(std::wstring_view text);

/// UTF-8 text as UTF-16; ill-formed parts become U+FFFD.
[[nodiscard]] std::wstring utf8_to_utf16(std::string_view text);

} // namespace korvane::files
