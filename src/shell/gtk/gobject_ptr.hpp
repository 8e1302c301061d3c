#pragma once
// Owning pointers for GObject and GLib values, so that every reference taken is
// released on every path.

#include <memory>

#include <glib-object.h>

namespace korvane::shell::gtk {

struct gobject_unref {
  void operator()(gpointer object) const {
    if (object != nullptr) {
      g_object_unref(object);
    }
  }
};

/// Holds one reference to a GObject.
template <typename Object> using gobject_ptr = std::unique_ptr<Object, gobject_unref>;

/// Takes a reference that the caller already owns (a "transfer full" return value).
template <typename Object> gobject_ptr<Object> adopt(Object* object) {
  return gobject_ptr<Object>(object);
}

/// Adds a reference to an object that the caller only borrows.
template <typename Object> gobject_ptr<Object> retain(Object* object) {
  return gobject_ptr<Object>(static_cast<Object*>(g_object_ref(object)));
}

struct gfree {
  void operator()(gpointer memory) const { g_free(memory); }
};

/// Holds memory allocated by GLib (strings, mostly).
using gchar_ptr = std::unique_ptr<gchar, gfree>;

struct gbytes_unref {
  void operator()(GBytes* bytes) const {
    if (bytes != nullptr) {
      g_bytes_unref(bytes);
    }
  }
};

using gbytes_ptr = std::unique_ptr<GBytes, gbytes_unref>;

} // namespace korvane::shell::gtk
