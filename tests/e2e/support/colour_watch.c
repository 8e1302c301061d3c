/* Watches one point of the test display and prints, each time the colour there changes,
 * "MILLISECONDS R G B" (milliseconds since the watch began), until it is ended.
 * Usage: colour_watch X Y */

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    g_printerr("usage: colour_watch X Y\n");
    return 2;
  }
  GdkWindow* root = gdk_get_default_root_window();
  const gint64 started = g_get_monotonic_time();
  int last[3] = {-1, -1, -1};
  for (;;) {
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(root, atoi(argv[1]), atoi(argv[2]), 1, 1);
    if (pixel != NULL) {
      const guchar* rgb = gdk_pixbuf_read_pixels(pixel);
      if (rgb[0] != last[0] || rgb[1] != last[1] || rgb[2] != last[2]) {
        last[0] = rgb[0];
        last[1] = rgb[1];
        last[2] = rgb[2];
        printf("%" G_GINT64_FORMAT " %d %d %d\n", (g_get_monotonic_time() - started) / 1000, last[0], last[1], last[2]);
        fflush(stdout);
      }
      g_object_unref(pixel);
    }
    /* A colour shown for a single frame can last under 10 ms. */
    g_usleep(1000);
  }
}
