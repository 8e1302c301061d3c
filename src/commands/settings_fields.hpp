#pragma once
// The one list of the settings record's fields: the key each is stored and sent
// under, the member that holds it, and whether a record must carry it. The kind of
// a field is the type of its member. Decoding, the page's JSON and the settings
// file all walk this list, so its order is the file's key order.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "commands/settings.hpp"

namespace korvane::commands {

/// One field of `settings`.
struct settings_field {
  const char* key;
  std::variant<std::string settings::*, bool settings::*, std::uint32_t settings::*, float settings::*,
               std::vector<std::string> settings::*>
      member;
  bool required;
};

/// Every field, in the order the settings file keeps them.
inline constexpr std::array<settings_field, 15> settings_fields = {{
    {"theme", &settings::theme, true},
    {"fontSize", &settings::font_size, true},
    {"fontFamily", &settings::font_family, true},
    {"lineNumbers", &settings::line_numbers, true},
    {"wordWrap", &settings::word_wrap, true},
    {"language", &settings::language, false},
    {"uiRadius", &settings::ui_radius, false},
    {"windowRadius", &settings::window_radius, false},
    {"uiOpacity", &settings::ui_opacity, false},
    {"lineHeight", &settings::line_height, false},
    {"cursorBlink", &settings::cursor_blink, false},
    {"recentFiles", &settings::recent_files, false},
    {"tabSize", &settings::tab_size, false},
    {"showTabs", &settings::show_tabs, false},
    {"showLineEndings", &settings::show_line_endings, false},
}};

} // namespace korvane::commands
