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

template <typename Value, auto Release> struct glib_release {
  void operator()(Value* value) const {
    if (value != nullptr) {
      Release(value);
    }
  }
};

/// Holds a value that is not a GObject and is let go by its own function
/// (`g_bytes_unref`, `webkit_user_script_unref`...).
template <typename Value, auto Release> using glib_ptr = std::unique_ptr<Value, glib_release<Value, Release>>;

using gbytes_ptr = glib_ptr<GBytes, g_bytes_unref>;

/// Holds an error reported by GLib.
using gerror_ptr = glib_ptr<GError, g_error_free>;

/// Holds a variant; a floating one must be sunk before it is held.
using gvariant_ptr = glib_ptr<GVariant, g_variant_unref>;

/// Holds a parsed address.
using guri_ptr = glib_ptr<GUri, g_uri_unref>;

} // namespace korvane::shell::gtk
