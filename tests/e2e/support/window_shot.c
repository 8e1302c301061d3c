/* Saves what the test display shows inside a rectangle as a PNG: the window as the
 * compositor draws it, translucent parts and rounded corners over the desktop included.
 * Usage: window_shot X Y WIDTH HEIGHT FILE.png */

#include <gtk/gtk.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 6) {
    g_printerr("usage: window_shot X Y WIDTH HEIGHT FILE.png\n");
    return 2;
  }
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, atoi(argv[1]), atoi(argv[2]), atoi(argv[3]), atoi(argv[4]));
  if (shot == NULL) {
    g_printerr("window_shot: the display gave no picture\n");
    return 1;
  }
  GError* error = NULL;
  gboolean saved = gdk_pixbuf_save(shot, argv[5], "png", &error, NULL);
  g_object_unref(shot);
  if (!saved) {
    g_printerr("window_shot: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  return 0;
}
