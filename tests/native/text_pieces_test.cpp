// A file's text cut into the pieces the page reads it in: at line breaks where a piece can
// hold one, never inside a CR LF pair or a character, and the pieces joined are the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/text_pieces.hpp"

namespace {

using korvane::commands::text_piece_bytes;
using korvane::commands::text_piece_ends;

std::vector<std::string> pieces_of(const std::string& text, std::size_t bound) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (const std::size_t end : text_piece_ends(text, bound)) {
    pieces.push_back(text.substr(start, end - start));
    start = end;
  }
  return pieces;
}

struct piece_case {
  const char* name;
  std::string text;
  std::vector<std::string> pieces;
};

TEST(text_pieces, each_text_is_cut_where_a_piece_can_end) {
  constexpr std::size_t bound = 8;
  const piece_case cases[] = {
      {"an_empty_text_has_no_pieces", "", {}},
      {"a_text_that_fits_is_one_piece", "ab\ncdefg", {"ab\ncdefg"}},
      {"after_the_last_line_break_that_fits", "one\ntwo\nthree\n", {"one\ntwo\n", "three\n"}},
      {"never_between_cr_and_lf", "ab\ncdef\r\nxy", {"ab\n", "cdef\r\nxy"}},
      {"a_cr_and_lf_pair_across_the_edge_of_a_long_line_goes_whole", "abcdefg\r\nxy", {"abcdefg", "\r\nxy"}},
      {"after_a_lone_cr", "abc\rdefg\rhi", {"abc\r", "defg\rhi"}},
      {"a_long_line_before_a_two_byte_character", "a\u00e9\u00e9\u00e9\u00e9", {"a\u00e9\u00e9\u00e9", "\u00e9"}},
      {"a_long_line_before_a_four_byte_character", "ab\U0001F600\U0001F600", {"ab\U0001F600", "\U0001F600"}},
      {"a_line_longer_than_a_piece_between_short_ones",
       "x\n0123456789abcdef\nyz",
       {"x\n", "01234567", "89abcdef", "\nyz"}},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    EXPECT_EQ(pieces_of(sample.text, bound), sample.pieces);
  }
}

TEST(text_pieces, a_text_of_several_megabytes_comes_back_whole_from_pieces_that_end_lines) {
  // Lines of every kind of end and of characters of one to four bytes, of lengths that
  // put every kind of edge at a piece's end somewhere.
  const std::string ends[] = {"\n", "\r\n", "\r"};
  const std::string characters[] = {"a", "\u00e9", "\u65e5", "\U0001F600"};
  std::string text;
  for (std::size_t line = 0; text.size() < 3 * text_piece_bytes + 12345; ++line) {
    for (std::size_t at = 0; at < line % 97; ++at) {
      text += characters[(line + at) % 4];
    }
    text += ends[line % 3];
  }
  const auto pieces = pieces_of(text, text_piece_bytes);
  ASSERT_GE(pieces.size(), 4U);
  std::string joined;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const std::string& piece = pieces[index];
    SCOPED_TRACE(index);
    EXPECT_LE(piece.size(), text_piece_bytes);
    if (index + 1 < pieces.size()) {
      const char last = piece.back();
      EXPECT_TRUE(last == '\n' || (last == '\r' && pieces[index + 1].front() != '\n'));
      EXPECT_GT(piece.size(), text_piece_bytes - 400) << "a piece ends at the last line break it can hold";
    }
    joined += piece;
  }
  EXPECT_TRUE(joined == text);
}

} // namespace
