/*
 * Turns the face names supplied by the platform's font source into a list of families without
 * duplicates. Each name is reduced to its family and collected in a sorted set; preferred families
 * are then moved out first, and what remains follows in set order.
 */
#include "commands/font_list.hpp"

#include <array>
#include <set>
#include <string_view>

#include "files/utf8.hpp"

namespace korvane::commands {

namespace {

constexpr std::array<std::string_view, 10> preferred_fonts = {
    "Cascadia Code",  "Cascadia Mono", "Consolas",  "Courier New",     "Fira Code",
    "JetBrains Mono", "Meiryo",        "MS Gothic", "Source Code Pro", "Yu Gothic"};

// The leading space limits a cut to the start of a word, so " Bold" does not match inside "
// SemiBold".
constexpr std::array<std::string_view, 4> face_suffixes = {" Bold", " Italic", " Light", " SemiBold"};

std::string_view cut_before(std::string_view text, std::string_view marker) {
  const auto at = text.find(marker);
  return at == std::string_view::npos ? text : text.substr(0, at);
}

// "Consolas Bold Italic (TrueType)" loses the bracketed part, then everything from " Bold" on,
// which leaves "Consolas".
std::string_view family_of(std::string_view registered_name) {
  std::string_view name = files::trim_white_space(cut_before(registered_name, "("));
  for (const std::string_view suffix : face_suffixes) {
    name = cut_before(name, suffix);
  }
  return files::trim_white_space(name);
}

} // namespace

std::vector<std::string> font_families(const std::vector<std::string>& registered_names) {
  // The transparent comparator lets `find` take a string_view without building a string.
  std::set<std::string, std::less<>> families;
  for (const std::string& registered : registered_names) {
    if (const std::string_view family = family_of(registered); !family.empty()) {
      families.emplace(family);
    }
  }
  std::vector<std::string> ordered;
  ordered.reserve(families.size());
  for (const std::string_view preferred : preferred_fonts) {
    if (const auto found = families.find(preferred); found != families.end()) {
      ordered.push_back(*found);
      // Removed so that the final insert does not list the family a second time.
      families.erase(found);
    }
  }
  ordered.insert(ordered.end(), families.begin(), families.end());
  return ordered;
}

shell::command_result list_system_fonts() {
  return font_families(registered_font_names());
}

} // namespace korvane::commands
