/* Grabs the whole display every INTERVAL milliseconds for DURATION milliseconds, holding the
 * pictures in memory so that saving them does not slow the grabbing, then writes each as
 * FOLDER/frame-<milliseconds since this program started>.png.
 * Usage: startup_frames FOLDER DURATION INTERVAL */

#include <gtk/gtk.h>
#include <stdlib.h>

typedef struct {
  GdkPixbuf* picture;
  gint64 at_ms;
} frame;

int main(int argc, char** argv) {
  const gint64 started = g_get_monotonic_time();
  gtk_init(&argc, &argv);
  if (argc != 4) {
    g_printerr("usage: startup_frames FOLDER DURATION INTERVAL\n");
    return 2;
  }
  const gint64 duration_ms = atoll(argv[2]);
  const gulong interval_us = (gulong)atol(argv[3]) * 1000;
  GdkWindow* root = gdk_get_default_root_window();
  const int width = gdk_window_get_width(root);
  const int height = gdk_window_get_height(root);
  GArray* frames = g_array_new(FALSE, FALSE, sizeof(frame));
  for (;;) {
    const gint64 at_ms = (g_get_monotonic_time() - started) / 1000;
    if (at_ms > duration_ms) {
      break;
    }
    frame taken = {gdk_pixbuf_get_from_window(root, 0, 0, width, height), at_ms};
    if (taken.picture != NULL) {
      g_array_append_val(frames, taken);
    }
    g_usleep(interval_us);
  }
  int failed = 0;
  for (guint i = 0; i < frames->len; i++) {
    frame* taken = &g_array_index(frames, frame, i);
    gchar* name = g_strdup_printf("%s/frame-%04" G_GINT64_FORMAT ".png", argv[1], taken->at_ms);
    GError* error = NULL;
    if (!gdk_pixbuf_save(taken->picture, name, "png", &error, NULL)) {
      g_printerr("startup_frames: %s\n", error->message);
      g_error_free(error);
      failed = 1;
    }
    g_free(name);
    g_object_unref(taken->picture);
  }
  g_array_free(frames, TRUE);
  return failed;
}
