// Paths cross the bridge as text: bytes that are not UTF-8 travel as private-use
// characters and come back as the very same bytes.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "shell/path_text.hpp"

namespace {

using korvane::shell::path_from_text;
using korvane::shell::path_to_text;

struct path_case {
  const char* name;
  std::string bytes;
  std::string text;
};

void PrintTo(const path_case& param, std::ostream* out) {
  *out << param.name;
}

class path_as_text : public testing::TestWithParam<path_case> {};

TEST_P(path_as_text, has_this_text_form_and_leads_back_to_its_bytes) {
  EXPECT_EQ(path_to_text(GetParam().bytes), GetParam().text);
  EXPECT_EQ(path_from_text(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    bridge_paths, path_as_text,
    testing::Values(path_case{"ascii", "/tmp/notes.txt", "/tmp/notes.txt"},
                    path_case{"utf8", "/tmp/日本語/café.md", "/tmp/日本語/café.md"},
                    path_case{"latin1_byte", "/tmp/caf\xE9.txt", "/tmp/caf\xEE\xBF\xA9.txt"},
                    path_case{"lone_continuation", "\x80", "\xEE\xBE\x80"},
                    path_case{"truncated_sequence", "a\xE6\x97", "a\xEE\xBF\xA6\xEE\xBE\x97"},
                    path_case{"overlong_slash", "\xC0\xAF", "\xEE\xBF\x80\xEE\xBE\xAF"},
                    path_case{"encoded_surrogate", "\xED\xA0\x80", "\xEE\xBF\xAD\xEE\xBE\xA0\xEE\xBE\x80"},
                    // A name that really holds one of the escape characters keeps it too.
                    path_case{"escape_character_itself", "\xEE\xBF\xA9", "\xEE\xBF\xAE\xEE\xBE\xBF\xEE\xBE\xA9"},
                    path_case{"empty", "", ""}),
    [](const testing::TestParamInfo<path_case>& param_info) { return std::string(param_info.param.name); });

TEST(path_as_text, every_byte_string_of_two_bytes_survives_the_round_trip) {
  for (int first = 1; first < 256; ++first) {
    for (int second = 1; second < 256; ++second) {
      const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(path_from_text(path_to_text(bytes)), bytes) << first << ' ' << second;
    }
  }
}

TEST(path_as_text, escapes_never_stand_for_a_slash_or_a_nul) {
  // Escapes only ever give bytes 0x80…0xFF, so no text can smuggle a separator in.
  EXPECT_EQ(path_from_text("\xEE\xBC\xAF"), "\xEE\xBC\xAF"); // U+EF2F is not an escape
  EXPECT_EQ(path_from_text("\xEE\xBE\x80"), "\x80");
}

} // namespace
