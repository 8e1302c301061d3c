#pragma once
// Texts from the page that reach the window system are cut to a sensible length:
// a window title becomes an X property, and one of millions of characters ends
// the program on a protocol error; a label of that size would hold the window
// for minutes.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::shell::gtk {

/// Longest window or dialog title, in characters.
inline constexpr std::size_t longest_title = 1000;

/// Longest text of a message or question box, in characters.
inline constexpr std::size_t longest_message = 10000;

/// `text` (UTF-8) with at most `limit` characters: a longer one is cut at a
/// character boundary and ends with "…".
[[nodiscard]] std::string bounded_text(std::string_view text, std::size_t limit);

} // namespace korvane::shell::gtk
