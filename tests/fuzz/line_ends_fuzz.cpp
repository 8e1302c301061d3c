// Line ends: the survey against a plain count of each kind, lines joined with one kind and
// split back again, and positions against a walk over the text one character at a time.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/line_ends.hpp"
#include "files/utf8.hpp"
#include "fuzz_support.hpp"

using namespace korvane::files;
using korvane::fuzzing::require;

namespace {

/// How many line ends of each kind, in the order of `line_end`.
std::array<std::size_t, 3> count_line_ends(std::string_view text) {
  std::array<std::size_t, 3> counts{};
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n') {
      ++counts[static_cast<std::size_t>(line_end::lf)];
    } else if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      ++counts[static_cast<std::size_t>(line_end::crlf)];
      ++at;
    } else if (text[at] == '\r') {
      ++counts[static_cast<std::size_t>(line_end::cr)];
    }
  }
  return counts;
}

void check_survey(std::string_view text) {
  const auto counts = count_line_ends(text);
  const auto survey = survey_line_ends(text);
  std::size_t kinds = 0;
  std::size_t most = 0;
  for (const auto count : counts) {
    kinds += count > 0 ? 1 : 0;
    most = std::max(most, count);
  }
  require(survey.mixed == (kinds > 1), "a text is mixed when it has more than one kind of line end");
  const auto most_often = std::ranges::count(counts, most);
  if (most_often > 1) {
    require(survey.most_frequent == line_end::lf, "a tie, or no line end at all, is LF");
  } else {
    require(counts[static_cast<std::size_t>(survey.most_frequent)] == most, "the kind found is the most frequent");
  }
}

/// Lines as the editor holds them, broken by "\n" only, joined with each kind and split back.
void check_joining(std::string text) {
  std::erase(text, '\r');
  const bool has_lines = text.find('\n') != std::string::npos;
  for (const auto end : {line_end::lf, line_end::crlf, line_end::cr}) {
    const auto joined = with_line_ends(text, end);
    const auto survey = survey_line_ends(joined);
    require(!survey.mixed, "lines joined with one kind are not mixed");
    require(survey.most_frequent == (has_lines ? end : line_end::lf), "lines joined with one kind have that kind");
    std::string split;
    const auto separator = end == line_end::lf ? "\n" : end == line_end::crlf ? "\r\n" : "\r";
    for (std::size_t at = 0; at < joined.size();) {
      if (joined.compare(at, std::string_view(separator).size(), separator) == 0) {
        split += '\n';
        at += std::string_view(separator).size();
      } else {
        split += joined[at++];
      }
    }
    require(split == text, "joined lines split back into the same lines");
  }
}

/// Every character's place, found by walking the text, against the place the text says.
/// Each check walks from the start, so only short texts are checked whole.
void check_positions(std::string_view text) {
  if (text.size() > 1024 || !is_valid_utf8(text)) {
    return;
  }
  text_position place;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    const bool inside_pair = at > 0 && text[at - 1] == '\r' && byte == '\n';
    if (!inside_pair) {
      const auto found = position_in_text(text, at);
      require(found.line == place.line && found.column == place.column, "a character's place is where a walk finds it");
    }
    if (byte == '\n' || (byte == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
      ++place.line;
      place.column = 1;
    } else if (byte != '\r') {
      place.column += length == 4 ? 2 : 1;
    }
    at += length;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_survey(text);
  check_joining(text);
  check_positions(text);
  return 0;
}
