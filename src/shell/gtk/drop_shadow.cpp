#include "shell/gtk/window_parts.hpp"

#include <gdk/gdkx.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace korvane::shell::gtk {
namespace {

constexpr const char* shadow_class = "korvane-frameless";

/// The decoration GTK draws around a client-decorated window is reduced to its
/// drop shadow: no background, no border of its own, corners as round as the
/// page's default. A maximised or tiled window shows neither shadow nor corners.
constexpr const char* shadow_style = R"css(
window.korvane-frameless,
window.korvane-frameless.csd {
  background-color: transparent;
}
window.korvane-frameless decoration {
  border-radius: 8px;
  box-shadow: 0 4px 14px 1px rgba(0, 0, 0, 0.35), 0 0 0 1px rgba(0, 0, 0, 0.12);
}
window.korvane-frameless.maximized decoration,
window.korvane-frameless.tiled decoration,
window.korvane-frameless.fullscreen decoration {
  border-radius: 0;
  box-shadow: none;
}
)css";

/// GTK draws a client-side shadow only where the window manager knows to leave it
/// out of the window's frame (_GTK_FRAME_EXTENTS); elsewhere it would draw a solid
/// grey border instead.
bool client_shadows_supported(GdkScreen* screen) {
  if (GDK_IS_X11_SCREEN(screen)) {
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_GTK_FRAME_EXTENTS")) != FALSE;
  }
  return true;
}

} // namespace

bool install_drop_shadow(GtkWindow* window) {
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (!client_shadows_supported(screen)) {
    return false;
  }
  // A title bar of no size makes GTK decorate the window itself, and GTK draws the
  // shadow of client-decorated windows; the window manager adds no frame.
  GtkWidget* no_title_bar = gtk_event_box_new();
  gtk_widget_set_size_request(no_title_bar, -1, 0);
  gtk_widget_set_no_show_all(no_title_bar, TRUE);
  gtk_window_set_titlebar(window, no_title_bar);

  auto provider = adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), shadow_style, -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window)), shadow_class);
  return true;
}

} // namespace korvane::shell::gtk
