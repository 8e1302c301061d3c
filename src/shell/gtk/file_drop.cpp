/*
 * Reports files dragged in from other programs to the page as "drag-drop" events of type enter,
 * over, leave and drop. The first motion of a drag requests its file list, and "enter" goes out
 * when on_data() receives it; a drop requests the list again and on_data() then sends "drop" and
 * finishes the drag. The handlers share one drop_state, whose `current` ties late data and leaves
 * to the right drag.
 */
#include "shell/gtk/window_parts.hpp"

#include <memory>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/path_text.hpp"

namespace korvane::shell::gtk {
namespace {

/// GTK reports a leave just before every drop; a leave is sent to the page only
/// when no drop follows within this time.
constexpr guint leave_delay_ms = 80;

struct drop_state {
  std::function<void(std::string_view, const nlohmann::json&)> emit;
  glib_ptr<GtkTargetList, gtk_target_list_unref> targets{gtk_target_list_new(nullptr, 0)};
  GdkDragContext* current = nullptr; // the drag whose "enter" was sent
  // Tells on_data() whether the list it receives was requested by a drop or by the first motion.
  bool dropping = false;
  guint pending_leave = 0;

  drop_state() { gtk_target_list_add_uri_targets(targets.get(), 0); }
  drop_state(const drop_state&) = delete;
  drop_state& operator=(const drop_state&) = delete;
  // The timer holds a bare pointer to this state and would fire on freed memory if it were left
  // running.
  ~drop_state() {
    if (pending_leave != 0) {
      g_source_remove(pending_leave);
    }
  }

  void send(const char* kind, nlohmann::json payload = nlohmann::json::object()) {
    payload["type"] = kind;
    emit("drag-drop", payload);
  }
};

// A drag that starts in this program has a source widget, and one without a URI list finds no
// target; both are left to WebKit.
bool is_foreign_file_drag(GtkWidget* view, GdkDragContext* drag, const drop_state* state) {
  return gtk_drag_get_source_widget(drag) == nullptr &&
         gtk_drag_dest_find_target(view, drag, state->targets.get()) != GDK_NONE;
}

void cancel_pending_leave(drop_state* state) {
  if (state->pending_leave != 0) {
    g_source_remove(state->pending_leave);
    state->pending_leave = 0;
  }
}

gboolean on_motion(GtkWidget* view, GdkDragContext* drag, gint x, gint y, guint time, drop_state* state) {
  if (!is_foreign_file_drag(view, drag, state)) {
    return FALSE;
  }
  // Motion within the delay after a leave continues the same drag: `current` is still set, so
  // "over" follows without a second "enter".
  cancel_pending_leave(state);
  gdk_drag_status(drag, GDK_ACTION_COPY, time);
  if (state->current != drag) {
    // The paths come with the data; "enter" is sent when they arrive.
    state->current = drag;
    state->dropping = false;
    gtk_drag_get_data(view, drag, gdk_atom_intern_static_string("text/uri-list"), time);
  } else {
    state->send("over", {{"position", {{"x", x}, {"y", y}}}});
  }
  return TRUE;
}

gboolean send_leave(gpointer data) {
  auto* state = static_cast<drop_state*>(data);
  // The source goes away when this returns, so its id is cleared to keep anyone from removing it
  // again.
  state->pending_leave = 0;
  state->current = nullptr;
  state->send("leave");
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* view, GdkDragContext* drag, guint /*time*/, drop_state* state) {
  if (state->current != drag) {
    return;
  }
  // Keeps WebKit's own handler from seeing the leave of a drag whose motions were kept from it.
  g_signal_stop_emission_by_name(view, "drag-leave");
  cancel_pending_leave(state);
  state->pending_leave = g_timeout_add(leave_delay_ms, send_leave, state);
}

gboolean on_drop(GtkWidget* view, GdkDragContext* drag, gint /*x*/, gint /*y*/, guint time, drop_state* state) {
  if (!is_foreign_file_drag(view, drag, state)) {
    return FALSE;
  }
  cancel_pending_leave(state);
  // Set again because the delayed leave may already have cleared it, and on_data() ignores data of
  // any drag but the current one.
  state->current = drag;
  state->dropping = true;
  gtk_drag_get_data(view, drag, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

nlohmann::json paths_of(GtkSelectionData* data) {
  nlohmann::json paths = nlohmann::json::array();
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uris != nullptr && *uri != nullptr; ++uri) {
    gchar_ptr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (path) {
      paths.push_back(path_to_text(path.get()));
    }
  }
  g_strfreev(uris);
  return paths;
}

void on_data(GtkWidget* view, GdkDragContext* drag, gint /*x*/, gint /*y*/, GtkSelectionData* data, guint /*info*/,
             guint time, drop_state* state) {
  if (state->current != drag) {
    return;
  }
  g_signal_stop_emission_by_name(view, "drag-data-received");
  auto paths = paths_of(data);
  if (state->dropping) {
    // Reports success without asking the source to delete its data, since the files were only
    // offered as a copy.
    gtk_drag_finish(drag, TRUE, FALSE, time);
    state->current = nullptr;
    state->dropping = false;
    state->send("drop", {{"paths", std::move(paths)}});
  } else {
    state->send("enter", {{"paths", std::move(paths)}});
  }
}

} // namespace

void install_file_drop(WebKitWebView* view, std::function<void(std::string_view, const nlohmann::json&)> emit) {
  auto* state = new drop_state();
  state->emit = std::move(emit);
  // The state is freed with this one handler's closure; the other three only borrow it.
  g_signal_connect_data(
      view, "drag-motion", G_CALLBACK(on_motion), state,
      [](gpointer data, GClosure*) { delete static_cast<drop_state*>(data); }, G_CONNECT_DEFAULT);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
}

} // namespace korvane::shell::gtk
