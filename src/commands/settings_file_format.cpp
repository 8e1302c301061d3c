/*
 * Applies the limits of a save and writes the record as the settings file's text.
 * `format_settings_file` walks `settings_fields`, turns each member into JSON text through the
 * `value_text` overload for its type, and lets `object_writer` join the pieces. It applies no
 * limits itself, so a caller that wants them runs `normalized` first.
 */
#include "commands/settings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

#include "commands/settings_fields.hpp"
#include "files/utf8.hpp"

namespace korvane::commands {

namespace {

constexpr std::size_t max_recent_files = 10;
constexpr std::size_t max_path_scalar_values = 4095;

std::vector<std::string> normalized_recent_files(const std::vector<std::string>& paths) {
  std::vector<std::string> kept;
  for (const std::string& path : paths) {
    // The cap counts kept paths, not those looked at, so empty, overlong and repeated entries use
    // up no place; of equal paths the first stays.
    if (kept.size() == max_recent_files) {
      break;
    }
    if (path.empty() || files::count_scalar_values(path) > max_path_scalar_values) {
      continue;
    }
    if (std::find(kept.begin(), kept.end(), path) == kept.end()) {
      kept.push_back(path);
    }
  }
  return kept;
}

std::string value_text(const std::string& text) {
  // The `replace` handler writes U+FFFD for invalid UTF-8, where the default one would throw.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The shortest decimal form that reads back to the same float, with ".0" for
// whole numbers.
std::string value_text(float value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, written.ptr);
  // For example 2 prints as "2" and becomes "2.0", while 1.6 and exponent forms stay as they are.
  if (text.find_first_of(".en") == std::string::npos) {
    text += ".0";
  }
  return text;
}

class object_writer {
public:
  object_writer() { text_ = "{"; }

  void field(const char* key, const std::string& value_text) {
    text_ += first_ ? "\n  \"" : ",\n  \"";
    first_ = false;
    text_ += key;
    text_ += "\": ";
    // The value goes in unescaped, so it must already be JSON text.
    text_ += value_text;
  }

  std::string finish() && { return std::move(text_) + "\n}"; }

private:
  std::string text_;
  bool first_ = true;
};

std::string value_text(std::uint32_t value) {
  return std::to_string(value);
}

std::string value_text(bool value) {
  return value ? "true" : "false";
}

std::string value_text(const std::vector<std::string>& items) {
  if (items.empty()) {
    return "[]";
  }
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += i == 0 ? "\n    " : ",\n    ";
    text += value_text(items[i]);
  }
  return text + "\n  ]";
}

} // namespace

settings normalized(settings record) {
  record.font_size = std::clamp<std::uint32_t>(record.font_size, 8, 72);
  record.ui_radius = std::min<std::uint32_t>(record.ui_radius, 20);
  record.window_radius = std::min<std::uint32_t>(record.window_radius, 24);
  record.tab_size = std::clamp<std::uint32_t>(record.tab_size, 1, 8);
  // The finite test comes first because `clamp` would let NaN through and turn infinity into 3.0;
  // a finite 5.0 does become 3.0.
  record.line_height = std::isfinite(record.line_height) ? std::clamp(record.line_height, 1.0f, 3.0f) : 1.6f;
  record.recent_files = normalized_recent_files(record.recent_files);
  return record;
}

std::string format_settings_file(const settings& record) {
  object_writer out;
  for (const settings_field& field : settings_fields) {
    std::visit([&](auto member) { out.field(field.key, value_text(record.*member)); }, field.member);
  }
  return std::move(out).finish();
}

} // namespace korvane::commands
