#include <cmath>
#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/window_background.hpp"

namespace korvane::shell::gtk {

void install_pre_paint_background(GtkWindow* window, WebKitWebView* view, const std::string& embedded_root,
                                  std::string_view theme) {
  const auto path = embedded_root + "/window-backgrounds.json";
  // Held until the colour is read, and let go on every path, also when the table throws.
  const gbytes_ptr table(g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!table) {
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(table.get(), &size));
  const auto colour = window_background(std::string_view(bytes, size), theme);
  if (!colour) {
    return;
  }
  // The view draws this until the page's first frame; the window behind it shows the same
  // colour in the moment before the view draws at all.
  const GdkRGBA background{colour->red, colour->green, colour->blue, 1.0};
  webkit_web_view_set_background_color(view, &background);
  const auto channel = [](double value) { return std::to_string(std::lround(value * 255.0)); };
  const auto rule = "window { background-color: rgb(" + channel(colour->red) + ", " + channel(colour->green) + ", " +
                    channel(colour->blue) + "); }";
  auto css = adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace korvane::shell::gtk
