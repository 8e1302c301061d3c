/* Prints the colour the test display shows at each point given, one "R G B" line per point:
 * the screen as the compositor draws it, translucent windows over what lies below them.
 * Usage: screen_pixels X Y [X Y ...] */

#include <gtk/gtk.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 3 || argc % 2 == 0) {
    g_printerr("usage: screen_pixels X Y [X Y ...]\n");
    return 2;
  }
  GdkWindow* root = gdk_get_default_root_window();
  for (int i = 1; i + 1 < argc; i += 2) {
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(root, atoi(argv[i]), atoi(argv[i + 1]), 1, 1);
    if (pixel == NULL) {
      g_printerr("screen_pixels: the display gave no picture at %s %s\n", argv[i], argv[i + 1]);
      return 1;
    }
    const guchar* rgb = gdk_pixbuf_read_pixels(pixel);
    g_print("%d %d %d\n", rgb[0], rgb[1], rgb[2]);
    g_object_unref(pixel);
  }
  return 0;
}
