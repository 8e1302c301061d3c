#pragma once
// The line ends of a document: which kind it uses, and writing its lines back with
// one kind.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::files {

/// A kind of line end.
enum class line_end : std::uint8_t { lf, crlf, cr };

/// The name the page knows the line end by: "LF", "CRLF" or "CR".
[[nodiscard]] std::string_view line_end_name(line_end end) noexcept;

/// The line end of that exact name.
[[nodiscard]] std::optional<line_end> line_end_named(std::string_view name) noexcept;

/// The error text for a name `line_end_named` does not know: "Unknown line end: <name>".
[[nodiscard]] std::string unknown_line_end_text(std::string_view name);

/// Which line ends a text uses.
struct line_end_survey {
  /// The kind that occurs most often; LF on a tie and when there is none.
  line_end most_frequent = line_end::lf;
  /// True when more than one kind occurs.
  bool mixed = false;
};

/// Counts the text's line ends in one pass, a "\r\n" counting as one CRLF.
[[nodiscard]] line_end_survey survey_line_ends(std::string_view text) noexcept;

/// `text` with each "\n" made `end`.
[[nodiscard]] std::string with_line_ends(std::string text, line_end end);

/// A place in a text as the page's editor counts it: lines from 1, broken by any
/// of "\r\n", "\r" and "\n"; columns from 1 in UTF-16 code units.
struct text_position {
  std::size_t line = 1;
  std::size_t column = 1;
};

/// Where the byte at `offset` of valid UTF-8 `text` is.
[[nodiscard]] text_position position_in_text(std::string_view text, std::size_t offset) noexcept;

} // namespace korvane::files
