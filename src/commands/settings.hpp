#pragma once
// The persisted preferences record: its fields and defaults, how it is read from
// JSON, normalized before a save, and written as the settings file.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane::commands {

/// The user's preferences. Member initializers are the defaults; each field also has
/// its row in `settings_fields` (settings_fields.hpp), which gives its key.
struct settings {
  std::string theme = "dark";
  std::uint32_t font_size = 14;
  std::string font_family = "monospace";
  bool line_numbers = true;
  bool word_wrap = false;
  std::string language;
  std::uint32_t ui_radius = 6;
  std::uint32_t window_radius = 8;
  std::uint32_t ui_opacity = 100;
  float line_height = 1.6f;
  bool cursor_blink = true;
  std::vector<std::string> recent_files;
  std::uint32_t tab_size = 4;
  bool show_tabs = false;
  bool show_line_endings = false;

  bool operator==(const settings&) const = default;
};

/// Reads a record from a JSON object: the five required keys must be present,
/// the others default when absent, keys that are not fields are ignored. Any value
/// of the wrong type or out of range fails with a description. A `lineHeight` that
/// is not finite as a 32-bit float (beyond its range) reads as 1.6, the value a save
/// would write for it, so that the record can always be sent back.
[[nodiscard]] std::expected<settings, std::string> decode_settings(const nlohmann::json& object);

/// Reads a record that the page sent, as `decode_settings` does. The page's NaN and
/// infinities reach the native side as null, so a null `lineHeight` counts as not
/// finite (1.6) instead of failing the call.
[[nodiscard]] std::expected<settings, std::string> decode_sent_settings(nlohmann::json object);

/// Reads the settings file's text: exactly one object, no repeated key, nothing
/// after it, decoded as by `decode_settings`. One leading UTF-8 byte-order mark is
/// skipped, as the theme file check skips it.
[[nodiscard]] std::expected<settings, std::string> parse_settings_file(std::string_view text);

/// The record as the page receives it. `lineHeight` carries the shortest decimal
/// form of its 32-bit value, so 1.1 arrives as 1.1.
[[nodiscard]] nlohmann::json settings_to_json(const settings& record);

/// The record with the limits of a save applied.
[[nodiscard]] settings normalized(settings record);

/// The settings file's bytes: two-space indentation, keys in field order, integers
/// without a point, no line end after the closing brace.
[[nodiscard]] std::string format_settings_file(const settings& record);

} // namespace korvane::commands
