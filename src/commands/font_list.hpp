#pragma once
// The installed font families offered for the editor font.

#include <string>
#include <vector>

#include "shell/command.hpp"

namespace korvane::commands {

/// Registry-style names of the installed faces ("Consolas Bold (TrueType)"), in
/// the source's order. Empty when the source cannot be read; never fails.
[[nodiscard]] std::vector<std::string> registered_font_names();

/// Reduces registered face names to family names: cut at "(", trim, cut at the
/// first " Bold", " Italic", " Light", " SemiBold" in that order, trim, skip empty
/// names. Answers each family once, the well-known programming and Japanese fonts
/// first in their fixed order, then the rest in UTF-8 byte order.
[[nodiscard]] std::vector<std::string> font_families(const std::vector<std::string>& registered_names);

/// `list_system_fonts`: the installed families. Never fails.
[[nodiscard]] shell::command_result list_system_fonts();

} // namespace korvane::commands
