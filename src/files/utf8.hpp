#pragma once
// UTF-8 rules shared by the commands: strict validation of file contents, lossy
// conversion of names that come from the operating system, and counting of
// Unicode scalar values.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::files {

/// The text with which a read fails when the bytes are not UTF-8.
inline constexpr std::string_view invalid_utf8_text = "stream did not contain valid UTF-8";

/// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing
/// above U+10FFFF, no truncated sequence.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

/// `bytes` with every ill-formed part replaced by U+FFFD, one replacement per
/// maximal ill-formed subpart.
[[nodiscard]] std::string to_utf8_lossy(std::string_view bytes);

/// The number of Unicode scalar values in valid UTF-8 text.
[[nodiscard]] std::size_t count_scalar_values(std::string_view text) noexcept;

/// Valid UTF-8 text without Unicode white space at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

} // namespace korvane::files
