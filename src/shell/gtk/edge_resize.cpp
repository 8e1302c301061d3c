/*
 * Lets the user resize the window by its edges when the web view covers them, and starts window
 * moves on request. The press and motion handlers on the view share one heap-allocated state and
 * both ask edge_at() where the pointer is, so the cursor shown and the resize started always
 * agree. A press on an edge hands the drag to the window manager; anywhere else the events go on
 * to the page.
 */
#include "shell/gtk/window_parts.hpp"

#include <optional>

#include "shell/gtk/gobject_ptr.hpp"

namespace korvane::shell::gtk {
namespace {

/// How close to the window's edge, in pixels, a press resizes instead of reaching the page.
constexpr double grip = 5.0;

// Pointer positions are compared with the window's size, so the view has to fill the window.
// Corners are tested before sides because a corner point also lies on two sides: in an 800 by 600
// window (3, 598) is left (3 < 5) and bottom (598 >= 595), so it gives the south-west corner.
std::optional<GdkWindowEdge> edge_at(GtkWindow* window, double x, double y) {
  if (gtk_window_is_maximized(window) || !gtk_window_get_resizable(window)) {
    return std::nullopt;
  }
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  const bool left = x < grip;
  const bool right = x >= width - grip;
  const bool top = y < grip;
  const bool bottom = y >= height - grip;
  if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

const char* cursor_name(GdkWindowEdge edge) {
  switch (edge) {
  case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
  case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
  case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
  case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
  case GDK_WINDOW_EDGE_NORTH: return "n-resize";
  case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
  case GDK_WINDOW_EDGE_WEST: return "w-resize";
  case GDK_WINDOW_EDGE_EAST: return "e-resize";
  }
  return "default";
}

struct resize_state {
  GtkWindow* window;
  std::optional<GdkWindowEdge> cursor_edge; // the edge whose cursor is showing
};

gboolean on_press(GtkWidget* /*view*/, GdkEventButton* event, resize_state* state) {
  // GTK also sends separate events for double and triple clicks; only the plain press of the
  // primary button may start a drag.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) {
    return FALSE;
  }
  const auto edge = edge_at(state->window, event->x, event->y);
  if (!edge) {
    return FALSE;
  }
  gtk_window_begin_resize_drag(state->window, *edge, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                               static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

gboolean on_motion(GtkWidget* view, GdkEventMotion* event, resize_state* state) {
  GdkWindow* surface = gtk_widget_get_window(view);
  const auto edge = edge_at(state->window, event->x, event->y);
  if (edge) {
    // A cursor is made only when the pointer reaches another edge, not on every motion.
    if (state->cursor_edge != edge) {
      auto cursor = adopt(gdk_cursor_new_from_name(gdk_window_get_display(surface), cursor_name(*edge)));
      gdk_window_set_cursor(surface, cursor.get());
      state->cursor_edge = edge;
    }
    return TRUE; // WebKit would put its own cursor back
  }
  // Resets the cursor only if one was set here, so that motion inside the page doesn't wipe the
  // cursors WebKit sets.
  if (state->cursor_edge) {
    gdk_window_set_cursor(surface, nullptr);
    state->cursor_edge.reset();
  }
  return FALSE;
}

} // namespace

void install_edge_resize(GtkWindow* window, WebKitWebView* view) {
  // Both handlers use this state, but only the press handler's closure deletes it; a second
  // destroy notify would free it twice.
  auto* state = new resize_state{window, std::nullopt};
  g_signal_connect_data(
      view, "button-press-event", G_CALLBACK(on_press), state,
      [](gpointer data, GClosure*) { delete static_cast<resize_state*>(data); }, G_CONNECT_DEFAULT);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), state);
}

// Only the time of the press is passed in, so the pointer's position on the screen is asked from
// the device.
void begin_window_move(GtkWindow* window, guint32 press_time) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, press_time);
}

} // namespace korvane::shell::gtk
