/*
 * Surveys, rewrites and locates line ends in text held as bytes. The survey counts LF, CRLF and CR
 * apart and picks the most frequent, the rewrite turns each "\n" into the wanted kind, and the
 * position count walks the bytes before an offset. Names and enum values map to each other through
 * one constant table.
 */
#include "files/line_ends.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvane::files {

namespace {

// In the order of `line_end`, whose value is the index.
constexpr std::array<std::string_view, 3> names{"LF", "CRLF", "CR"};

// The first `byte` in [from, to), or `to`.
const char* find_byte(const char* from, const char* to, char byte) noexcept {
  // An empty range may have a null pointer, which memchr must not get.
  const void* found = from == to ? nullptr : std::memchr(from, byte, static_cast<std::size_t>(to - from));
  return found == nullptr ? to : static_cast<const char*>(found);
}

constexpr bool is_continuation(unsigned char byte) noexcept {
  return (byte & 0xC0) == 0x80;
}

} // namespace

std::string_view line_end_name(line_end end) noexcept {
  return names[static_cast<std::size_t>(end)];
}

std::optional<line_end> line_end_named(std::string_view name) noexcept {
  for (const line_end end : {line_end::lf, line_end::crlf, line_end::cr}) {
    if (line_end_name(end) == name) {
      return end;
    }
  }
  return std::nullopt;
}

std::string unknown_line_end_text(std::string_view name) {
  return "Unknown line end: " + std::string(name);
}

line_end_survey survey_line_ends(std::string_view text) noexcept {
  std::size_t lf = 0;
  std::size_t crlf = 0;
  std::size_t cr = 0;
  // One pass from "\n" to "\n" with memchr; each line is searched for "\r" while
  // it is still in the cache.
  const char* line = text.data();
  const char* const end = text.data() + text.size();
  for (;;) {
    const char* const newline = find_byte(line, end, '\n');
    for (const char* at = find_byte(line, newline, '\r'); at != newline; at = find_byte(at + 1, newline, '\r')) {
      // A "\r" right before a found "\n" is half of a CRLF; one that ends the text has newline ==
      // end and counts as CR.
      ++(at + 1 == newline && newline != end ? crlf : cr);
    }
    if (newline == end) {
      break;
    }
    // On an empty line newline[-1] would lie before the line, for the first line before the text.
    if (newline == line || newline[-1] != '\r') {
      ++lf;
    }
    line = newline + 1;
  }
  line_end_survey survey;
  // Both comparisons are strict, so 2 CRLF, 2 CR and no LF still give LF, with `mixed` true.
  if (crlf > lf && crlf > cr) {
    survey.most_frequent = line_end::crlf;
  } else if (cr > lf && cr > crlf) {
    survey.most_frequent = line_end::cr;
  }
  survey.mixed = int{lf > 0} + int{crlf > 0} + int{cr > 0} > 1;
  return survey;
}

// Expects "\n" as the only line end: a "\r" already there stays, so "\r\n" would become "\r\r\n"
// for CRLF.
std::string with_line_ends(std::string text, line_end end) {
  if (end == line_end::cr) {
    std::ranges::replace(text, '\n', '\r');
  }
  if (end != line_end::crlf) {
    return text;
  }
  const auto breaks = static_cast<std::size_t>(std::ranges::count(text, '\n'));
  std::string joined;
  // Each break grows by one byte, so this is the exact final size.
  joined.reserve(text.size() + breaks);
  std::string_view left = text;
  for (std::size_t next = left.find('\n'); next != std::string_view::npos; next = left.find('\n')) {
    joined.append(left.substr(0, next)).append("\r\n");
    left.remove_prefix(next + 1);
  }
  joined.append(left);
  return joined;
}

text_position position_in_text(std::string_view text, std::size_t offset) noexcept {
  text_position position;
  for (std::size_t at = 0; at < offset && at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const bool crlf_first_half = byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    if ((byte == '\n' || byte == '\r') && !crlf_first_half) {
      ++position.line;
      position.column = 1;
    } else if (!crlf_first_half && !is_continuation(byte)) {
      // A character beyond U+FFFF takes two UTF-16 code units.
      position.column += byte >= 0xF0 ? 2 : 1;
    }
  }
  return position;
}

} // namespace korvane::files
