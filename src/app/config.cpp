#include "app/config.hpp"

#include "commands/settings_commands.hpp"
#include "updater/settings.hpp"

namespace korvane::app {
namespace {

/// The theme the settings file names; the window shows its background until the page paints.
/// A file that cannot be read answers the defaults, whose theme is the default one.
std::string stored_theme() {
  const auto settings = commands::get_settings(identifier);
  if (settings && settings->is_object()) {
    const auto theme = settings->find("theme");
    if (theme != settings->end() && theme->is_string()) {
      return theme->get<std::string>();
    }
  }
  return {};
}

shell::window_options main_window() {
  shell::window_options window;
  window.label = "main";
  window.title = product_name;
  window.page = "index.html";
  window.width = 1200;
  window.height = 800;
  window.min_width = 600;
  window.min_height = 400;
  window.decorations = false;
  window.transparent = true;
  window.theme = stored_theme();
  return window;
}

} // namespace

std::expected<shell::context, std::string> make_context() {
  shell::context ctx;
  ctx.product_name = product_name;
  ctx.version = KORVANE_VERSION;
  ctx.identifier = identifier;
  ctx.description = description;
  ctx.windows.push_back(main_window());
  ctx.updater.feed = KORVANE_UPDATE_FEED;
  ctx.updater.public_key = KORVANE_UPDATE_PUBKEY;
  ctx.embedded_root = "/korvane/ui";
  // Empty unless this is a development build that loads the page from Vite's server.
  ctx.dev_server_url = KORVANE_DEV_SERVER_URL;
  if (auto checked = updater::check_update_settings({ctx.updater.feed, ctx.updater.public_key}); !checked) {
    return std::unexpected(checked.error());
  }
  return ctx;
}

} // namespace korvane::app
