#include "commands/document_changes.hpp"

#include <cstdint>
#include <optional>

namespace korvane::commands {

namespace {

// A count of units: a whole number that is not negative.
std::optional<std::size_t> unit_count(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    return value.get<std::size_t>();
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::size_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

// The lines of a replacement joined with "\n" as UTF-16, or nothing when one is not a string.
std::optional<std::u16string> joined_lines(const nlohmann::json& replacement) {
  std::u16string joined;
  for (std::size_t line = 1; line < replacement.size(); ++line) {
    const auto& text = replacement[line];
    if (!text.is_string()) {
      return std::nullopt;
    }
    if (line > 1) {
      joined.push_back(u'\n');
    }
    joined += editor_units(text.get_ref<const std::string&>());
  }
  return joined;
}

std::string past_the_end(std::size_t length) {
  return "the change set goes past the end of the text of " + std::to_string(length) + " units";
}

} // namespace

std::expected<std::vector<text_edit>, std::string> read_change_set(const nlohmann::json& changes, std::size_t length) {
  if (!changes.is_array()) {
    return std::unexpected("a change set is an array");
  }
  std::vector<text_edit> edits;
  // How far the set has gone through the old text, and where that is in the new one.
  std::size_t old_position = 0;
  std::size_t new_position = 0;
  for (const auto& part : changes) {
    if (const auto kept = unit_count(part)) {
      if (*kept > length - old_position) {
        return std::unexpected(past_the_end(length));
      }
      old_position += *kept;
      new_position += *kept;
      continue;
    }
    const auto removed = part.is_array() && !part.empty() ? unit_count(part[0]) : std::nullopt;
    auto inserted = removed ? joined_lines(part) : std::nullopt;
    if (!inserted) {
      return std::unexpected("a change is a count or an array of a count and lines");
    }
    if (*removed > length - old_position) {
      return std::unexpected(past_the_end(length));
    }
    const std::size_t inserted_length = inserted->size();
    edits.push_back({.at = new_position, .removed = *removed, .inserted = std::move(*inserted)});
    old_position += *removed;
    new_position += inserted_length;
  }
  if (old_position != length) {
    return std::unexpected("the change set ends before the end of the text of " + std::to_string(length) + " units");
  }
  return edits;
}

void apply_edits(document_text& text, const std::vector<text_edit>& edits) {
  for (const auto& edit : edits) {
    text.replace(edit.at, edit.removed, edit.inserted);
  }
}

} // namespace korvane::commands
