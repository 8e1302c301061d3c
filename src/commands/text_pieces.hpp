#pragma once
// A file's text handed to the page in pieces: each crossing of the bridge makes one
// string on the window's main thread, so a big text that crossed whole would stop the
// window for as long as that string takes to make.

#include <cstddef>
#include <string_view>
#include <vector>

namespace korvane::commands {

/// The most bytes of text one piece holds: small enough that making its string takes
/// a few milliseconds, large enough that a 256 MiB text crosses in a few hundred calls.
inline constexpr std::size_t text_piece_bytes = 1'000'000;

/// Where each piece of `text` (UTF-8) ends, in order; the last ends at its size, and an
/// empty text has no pieces. A piece of at most `bound` bytes ends after the last line
/// break it can hold, never between the CR and the LF of a pair; a line longer than
/// `bound` is cut before the character that would not fit, so no piece ends inside a
/// UTF-8 sequence (and none inside a UTF-16 surrogate pair once decoded). `bound` is at
/// least 4, the longest UTF-8 sequence.
[[nodiscard]] std::vector<std::size_t> text_piece_ends(std::string_view text, std::size_t bound = text_piece_bytes);

} // namespace korvane::commands
