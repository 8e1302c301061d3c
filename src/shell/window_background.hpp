#pragma once
// The colour the window shows from the moment it appears until the page's first paint: the
// colour of the stored theme's editor area, from the table the page's build writes beside the
// page (window-backgrounds.json), so the host keeps no copy of the themes.

#include <optional>
#include <string_view>

namespace korvane::shell {

/// A colour with channels from 0 to 1.
struct rgb_colour {
  double red = 0;
  double green = 0;
  double blue = 0;
};

/// The theme the page starts in when the stored one is not built in ("custom" among them).
inline constexpr std::string_view default_theme = "dark";

/// The background of `theme` in `table`, the JSON text `{ "<theme id>": "#rrggbb", … }`; a theme
/// the table does not name takes the default theme's. Nothing when neither is there as a
/// `#rrggbb` colour or the table is not such JSON.
[[nodiscard]] std::optional<rgb_colour> window_background(std::string_view table, std::string_view theme);

} // namespace korvane::shell
