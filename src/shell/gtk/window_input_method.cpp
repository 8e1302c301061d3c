// GTK's XIM input module asks GDK for the X window of the window it serves, and
// GDK gives a window that has none (the web view's own, drawn inside the top-level
// window's X window) an X window of its own for that. From then on nothing WebKit
// paints reaches the screen: the view keeps the frame it showed when the text
// took the keyboard focus, while typed text still reaches the page. GTK picks XIM
// by itself under a Japanese, Korean, Chinese or Thai locale, and XIM-based input
// methods ask for it. The top-level window's X window serves every input module
// just as well, so the view is given an input method context whose GTK input
// method works on the top-level window, with the caret placed relative to it.
// It takes GTK's own choice of module (GTK_IM_MODULE, the desktop's setting or the
// locale) when the text first takes the focus, as WebKit's own context does; only
// the window it works on differs. See docs/input-methods.md.

#include <algorithm>
#include <string_view>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/window_parts.hpp"

namespace {

/// A WebKit input method context over GTK's own input method choice (GTK_IM_MODULE,
/// the desktop's setting or the locale), working on the view's top-level window.
struct KorvaneWindowInputMethod {
  WebKitInputMethodContext parent_instance;
  GtkIMContext* gtk_context;
  GtkWidget* view;
};

struct KorvaneWindowInputMethodClass {
  WebKitInputMethodContextClass parent_class;
};

G_DEFINE_TYPE(KorvaneWindowInputMethod, korvane_window_input_method, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

KorvaneWindowInputMethod* from(WebKitInputMethodContext* context) {
  return reinterpret_cast<KorvaneWindowInputMethod*>(context);
}

void on_commit(GtkIMContext* /*gtk_context*/, const char* text, WebKitInputMethodContext* context) {
  g_signal_emit_by_name(context, "committed", text);
}

void on_preedit_start(GtkIMContext* /*gtk_context*/, WebKitInputMethodContext* context) {
  g_signal_emit_by_name(context, "preedit-started");
}

void on_preedit_changed(GtkIMContext* /*gtk_context*/, WebKitInputMethodContext* context) {
  g_signal_emit_by_name(context, "preedit-changed");
}

void on_preedit_end(GtkIMContext* /*gtk_context*/, WebKitInputMethodContext* context) {
  g_signal_emit_by_name(context, "preedit-finished");
}

gboolean on_delete_surrounding(GtkIMContext* /*gtk_context*/, gint offset, gint n_chars,
                               WebKitInputMethodContext* context) {
  g_signal_emit_by_name(context, "delete-surrounding", offset, static_cast<guint>(n_chars));
  return TRUE;
}

/// The top-level window is the one GTK's input method works on, from the moment the
/// view has windows until it loses them.
void on_view_realized(GtkWidget* view, KorvaneWindowInputMethod* self) {
  gtk_im_context_set_client_window(self->gtk_context, gtk_widget_get_window(gtk_widget_get_toplevel(view)));
}

void on_view_unrealized(GtkWidget* /*view*/, KorvaneWindowInputMethod* self) {
  gtk_im_context_set_client_window(self->gtk_context, nullptr);
}

void set_enable_preedit(WebKitInputMethodContext* context, gboolean enabled) {
  gtk_im_context_set_use_preedit(from(context)->gtk_context, enabled);
}

/// The underlines of the text being composed: the runs GTK's input method underlines
/// (the clause being converted, say), or the whole text when it marks none.
GList* preedit_underlines(const char* text, PangoAttrList* attributes) {
  GList* underlines = nullptr;
  PangoAttrIterator* runs = pango_attr_list_get_iterator(attributes);
  do {
    const auto* underline = reinterpret_cast<const PangoAttrInt*>(pango_attr_iterator_get(runs, PANGO_ATTR_UNDERLINE));
    if (underline != nullptr && underline->value != PANGO_UNDERLINE_NONE) {
      gint start = 0;
      gint end = 0;
      pango_attr_iterator_range(runs, &start, &end);
      const auto length = static_cast<glong>(std::string_view(text).size());
      underlines = g_list_append(
          underlines, webkit_input_method_underline_new(
                          static_cast<guint>(g_utf8_pointer_to_offset(text, text + std::min<glong>(start, length))),
                          static_cast<guint>(g_utf8_pointer_to_offset(text, text + std::min<glong>(end, length)))));
    }
  } while (pango_attr_iterator_next(runs) != FALSE);
  pango_attr_iterator_destroy(runs);
  if (underlines == nullptr && *text != '\0') {
    underlines =
        g_list_append(underlines, webkit_input_method_underline_new(0, static_cast<guint>(g_utf8_strlen(text, -1))));
  }
  return underlines;
}

void get_preedit(WebKitInputMethodContext* context, gchar** text, GList** underlines, guint* cursor_offset) {
  gchar* preedit = nullptr;
  PangoAttrList* attributes = nullptr;
  gint cursor = 0;
  gtk_im_context_get_preedit_string(from(context)->gtk_context, &preedit, &attributes, &cursor);
  if (underlines != nullptr) {
    *underlines = preedit_underlines(preedit, attributes);
  }
  pango_attr_list_unref(attributes);
  if (cursor_offset != nullptr) {
    *cursor_offset = static_cast<guint>(cursor);
  }
  if (text != nullptr) {
    *text = preedit;
  } else {
    g_free(preedit);
  }
}

gboolean filter_key_event(WebKitInputMethodContext* context, GdkEventKey* key_event) {
  return gtk_im_context_filter_keypress(from(context)->gtk_context, key_event);
}

void notify_focus_in(WebKitInputMethodContext* context) {
  gtk_im_context_focus_in(from(context)->gtk_context);
}

void notify_focus_out(WebKitInputMethodContext* context) {
  gtk_im_context_focus_out(from(context)->gtk_context);
}

/// WebKit gives the caret in the view's coordinates; the input method places its
/// windows in those of the top-level window it works on.
void notify_cursor_area(WebKitInputMethodContext* context, int x, int y, int width, int height) {
  auto* self = from(context);
  GdkRectangle area{x, y, width, height};
  gtk_widget_translate_coordinates(self->view, gtk_widget_get_toplevel(self->view), x, y, &area.x, &area.y);
  gtk_im_context_set_cursor_location(self->gtk_context, &area);
}

void notify_surrounding(WebKitInputMethodContext* context, const gchar* text, guint length, guint cursor_index,
                        guint /*selection_index*/) {
  gtk_im_context_set_surrounding(from(context)->gtk_context, text, static_cast<gint>(length),
                                 static_cast<gint>(cursor_index));
}

void reset(WebKitInputMethodContext* context) {
  gtk_im_context_reset(from(context)->gtk_context);
}

void korvane_window_input_method_init(KorvaneWindowInputMethod* self) {
  self->gtk_context = gtk_im_multicontext_new();
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT(self);
  g_signal_connect(self->gtk_context, "commit", G_CALLBACK(on_commit), context);
  g_signal_connect(self->gtk_context, "preedit-start", G_CALLBACK(on_preedit_start), context);
  g_signal_connect(self->gtk_context, "preedit-changed", G_CALLBACK(on_preedit_changed), context);
  g_signal_connect(self->gtk_context, "preedit-end", G_CALLBACK(on_preedit_end), context);
  g_signal_connect(self->gtk_context, "delete-surrounding", G_CALLBACK(on_delete_surrounding), context);
}

void dispose(GObject* object) {
  auto* self = reinterpret_cast<KorvaneWindowInputMethod*>(object);
  if (self->gtk_context != nullptr) {
    g_signal_handlers_disconnect_by_data(self->gtk_context, self);
    gtk_im_context_set_client_window(self->gtk_context, nullptr);
    g_clear_object(&self->gtk_context);
  }
  G_OBJECT_CLASS(korvane_window_input_method_parent_class)->dispose(object);
}

void korvane_window_input_method_class_init(KorvaneWindowInputMethodClass* type) {
  G_OBJECT_CLASS(type)->dispose = dispose;
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(type);
  context->set_enable_preedit = set_enable_preedit;
  context->get_preedit = get_preedit;
  context->filter_key_event = filter_key_event;
  context->notify_focus_in = notify_focus_in;
  context->notify_focus_out = notify_focus_out;
  context->notify_cursor_area = notify_cursor_area;
  context->notify_surrounding = notify_surrounding;
  context->reset = reset;
}

} // namespace

namespace korvane::shell::gtk {

void install_window_input_method(WebKitWebView* view) {
  auto* self = static_cast<KorvaneWindowInputMethod*>(g_object_new(korvane_window_input_method_get_type(), nullptr));
  self->view = GTK_WIDGET(view);
  // The view holds the context; these handlers go when the context does.
  g_signal_connect_object(view, "realize", G_CALLBACK(on_view_realized), self, G_CONNECT_DEFAULT);
  g_signal_connect_object(view, "unrealize", G_CALLBACK(on_view_unrealized), self, G_CONNECT_DEFAULT);
  const auto context = adopt(WEBKIT_INPUT_METHOD_CONTEXT(self));
  webkit_web_view_set_input_method_context(view, context.get());
}

} // namespace korvane::shell::gtk
