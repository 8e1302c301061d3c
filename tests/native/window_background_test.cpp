// The colour the window shows before the page paints, looked up in the table the page's build
// writes beside the page.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "shell/window_background.hpp"

namespace {

using korvane::shell::window_background;

// "odd" has five hex digits and "alpha" eight; neither is accepted as a colour, so both themes
// fall back to "dark".
constexpr const char* table = R"({"dark": "#1e1e2e", "nord": "#2E3440", "odd": "#12345", "alpha": "#11223344"})";

// The fallback is the table's own "dark" entry, so a table without a usable one gives no colour
// for an unknown theme. For "nord", #2E3440 splits into 2E, 34 and 40, which is 46 52 64.
TEST(window_background, takes_the_stored_theme_or_else_the_default_theme) {
  const struct {
    const char* table;
    const char* theme;
    std::optional<std::string> expected; // as 0-255 channels
  } cases[] = {
      {table, "nord", "46 52 64"},
      {table, "dark", "30 30 46"},
      {table, "custom", "30 30 46"},
      {table, "", "30 30 46"},
      {table, "odd", "30 30 46"},
      {table, "alpha", "30 30 46"},
      {R"({"nord": "#2e3440"})", "custom", std::nullopt},
      {R"({"dark": 5})", "dark", std::nullopt},
      {R"(["#1e1e2e"])", "dark", std::nullopt},
      {"not json", "dark", std::nullopt},
      {"", "dark", std::nullopt},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(std::string(sample.table) + " / " + sample.theme);
    const auto colour = window_background(sample.table, sample.theme);
    ASSERT_EQ(colour.has_value(), sample.expected.has_value());
    if (colour) {
      // Channels are fractions from 0 to 1. Rounding keeps a product that lands just under a whole
      // number, such as 45.999, from being cut to 45.
      const auto channel = [](double value) { return std::to_string(std::lround(value * 255.0)); };
      EXPECT_EQ(channel(colour->red) + " " + channel(colour->green) + " " + channel(colour->blue), *sample.expected);
    }
  }
}

} // namespace
