#include "shell/gtk/text_bounds.hpp"

namespace korvane::shell::gtk {
namespace {

bool starts_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
}

} // namespace

std::string bounded_text(std::string_view text, std::size_t limit) {
  if (limit == 0) {
    return {};
  }
  std::size_t characters = 0;
  std::size_t last_kept_start = 0; // where the limit-th character begins
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!starts_character(text[at])) {
      continue;
    }
    ++characters;
    if (characters == limit) {
      last_kept_start = at;
    } else if (characters > limit) {
      // The ellipsis takes the place of the last character kept.
      return std::string(text.substr(0, last_kept_start)) + "…";
    }
  }
  return std::string(text);
}

} // namespace korvane::shell::gtk
