#include <array>
#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/window_parts.hpp"

namespace korvane::shell::gtk {
namespace {

/// The sizes of the program icon embedded with the page (icon-16.png … icon-128.png);
/// the window manager picks the one that fits its title bars, task bar and switcher.
constexpr std::array icon_sizes{16, 32, 48, 64, 128};

struct icon_request {
  gobject_ptr<GtkWindow> window;
  std::string embedded_root;
};

gboolean set_icons(gpointer data) {
  const auto* request = static_cast<icon_request*>(data);
  std::array<gobject_ptr<GdkPixbuf>, icon_sizes.size()> pixbufs;
  GList* icons = nullptr;
  for (std::size_t index = 0; index < icon_sizes.size(); ++index) {
    const auto path = request->embedded_root + "/icon-" + std::to_string(icon_sizes[index]) + ".png";
    pixbufs[index] = adopt(gdk_pixbuf_new_from_resource(path.c_str(), nullptr));
    if (pixbufs[index]) {
      icons = g_list_append(icons, pixbufs[index].get());
    }
  }
  // A page built without its icons leaves the window with the system's default.
  if (icons != nullptr) {
    gtk_window_set_icon_list(request->window.get(), icons);
    g_list_free(icons);
  }
  return G_SOURCE_REMOVE;
}

} // namespace

void install_window_icon(GtkWindow* window, const std::string& embedded_root) {
  // Decoding waits until the loop is idle, so it never delays showing the window or the page.
  g_idle_add_full(G_PRIORITY_LOW, set_icons, new icon_request{retain(window), embedded_root},
                  [](gpointer data) { delete static_cast<icon_request*>(data); });
}

} // namespace korvane::shell::gtk
