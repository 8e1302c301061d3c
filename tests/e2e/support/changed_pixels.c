/* Prints how many pixels differ between two pictures of the same size (PNG files saved by
 * window_shot), so a test can tell whether the screen changed between them.
 * Usage: changed_pixels BEFORE.png AFTER.png */

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    g_printerr("usage: changed_pixels BEFORE.png AFTER.png\n");
    return 2;
  }
  GError* error = NULL;
  GdkPixbuf* before = gdk_pixbuf_new_from_file(argv[1], &error);
  GdkPixbuf* after = before == NULL ? NULL : gdk_pixbuf_new_from_file(argv[2], &error);
  if (after == NULL) {
    g_printerr("changed_pixels: %s\n", error->message);
    return 1;
  }
  const int width = gdk_pixbuf_get_width(before);
  const int height = gdk_pixbuf_get_height(before);
  if (width != gdk_pixbuf_get_width(after) || height != gdk_pixbuf_get_height(after) ||
      gdk_pixbuf_get_n_channels(before) != gdk_pixbuf_get_n_channels(after)) {
    g_printerr("changed_pixels: the pictures differ in size\n");
    return 1;
  }
  const int channels = gdk_pixbuf_get_n_channels(before);
  const guchar* a = gdk_pixbuf_read_pixels(before);
  const guchar* b = gdk_pixbuf_read_pixels(after);
  long changed = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int offset_a = y * gdk_pixbuf_get_rowstride(before) + x * channels;
      const int offset_b = y * gdk_pixbuf_get_rowstride(after) + x * channels;
      if (memcmp(a + offset_a, b + offset_b, 3) != 0) ++changed;
    }
  }
  g_print("%ld\n", changed);
  g_object_unref(before);
  g_object_unref(after);
  return 0;
}
