// Texts from the page are cut before they reach the window system.
#include <gtest/gtest.h>

#include <ostream>

#include "shell/gtk/text_bounds.hpp"

namespace {

using korvane::shell::gtk::bounded_text;

// The limit counts characters, not bytes, and the closing "…" counts as one of them.
struct bound_case {
  const char* name;
  std::string text;
  std::size_t limit;
  std::string expected;
};

void PrintTo(const bound_case& param, std::ostream* out) {
  *out << param.name;
}

class bounded : public testing::TestWithParam<bound_case> {};

TEST_P(bounded, keeps_at_most_the_limit_in_characters) {
  EXPECT_EQ(bounded_text(GetParam().text, GetParam().limit), GetParam().expected);
}

// "korvanes" has eight characters against a limit of 7, so six are kept and "…" takes the seventh
// place. The Japanese text keeps three characters of three bytes each, and an emoji of four bytes
// counts as one. A limit of 0 leaves no room even for "…".
INSTANTIATE_TEST_SUITE_P(window_texts, bounded,
                         testing::Values(bound_case{"short", "korvane", 10, "korvane"},
                                         bound_case{"exact", "korvane", 7, "korvane"},
                                         bound_case{"one_over", "korvanes", 7, "korvan…"},
                                         bound_case{"japanese_kept_whole", "日本語のメモ.txt", 4, "日本語…"},
                                         bound_case{"emoji_kept_whole", "a😀😀😀", 3, "a😀…"},
                                         bound_case{"empty", "", 5, ""}, bound_case{"zero_limit", "text", 0, ""}),
                         [](const testing::TestParamInfo<bound_case>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(bounded_text, cuts_a_title_of_seventeen_million_characters_to_the_title_limit) {
  const std::string huge(17'000'000, 'x');
  const std::string title = bounded_text(huge, korvane::shell::gtk::longest_title);
  // One place of the limit goes to "…", hence longest_title - 1 letters.
  EXPECT_EQ(title, std::string(korvane::shell::gtk::longest_title - 1, 'x') + "…");
}

} // namespace
