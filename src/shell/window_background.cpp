/*
 * Looks a theme id up in a JSON table and turns its hex text into channel values. A malformed
 * table, a missing entry or a bad digit ends as an empty optional.
 */
#include "shell/window_background.hpp"

#include <string>

#include <nlohmann/json.hpp>

namespace korvane::shell {
namespace {

std::optional<int> hex_digit(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return std::nullopt;
}

/// "#rrggbb" as a colour; anything else (eight digits included) is none.
std::optional<rgb_colour> parse_colour(const nlohmann::json& value) {
  if (!value.is_string()) {
    return std::nullopt;
  }
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() != 7 || text[0] != '#') {
    return std::nullopt;
  }
  double channels[3] = {};
  for (std::size_t index = 0; index < 3; ++index) {
    const auto high = hex_digit(text[1 + (2 * index)]);
    const auto low = hex_digit(text[2 + (2 * index)]);
    if (!high || !low) {
      return std::nullopt;
    }
    // Two digits make 0 to 255, so the division lands in 0 to 1: "80" is 8 * 16 + 0 = 128, about
    // 0.502.
    channels[index] = static_cast<double>((*high * 16) + *low) / 255.0;
  }
  return rgb_colour{.red = channels[0], .green = channels[1], .blue = channels[2]};
}

} // namespace

std::optional<rgb_colour> window_background(std::string_view table, std::string_view theme) {
  // With exceptions off, malformed text gives a discarded value, which is no object either.
  const auto parsed = nlohmann::json::parse(table, nullptr, false);
  if (!parsed.is_object()) {
    return std::nullopt;
  }
  // An entry that is present but not a valid colour also falls through to the default theme.
  for (const auto id : {theme, default_theme}) {
    const auto entry = parsed.find(id);
    if (entry != parsed.end()) {
      if (auto colour = parse_colour(*entry)) {
        return colour;
      }
    }
  }
  return std::nullopt;
}

} // namespace korvane::shell
