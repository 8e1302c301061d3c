/* A desktop for the translucency tests: a window that covers the screen below every other
 * window, painted in bands of pure red, green and blue with white stripes across them, so that
 * whatever a translucent window lets through can be seen and measured.
 * Usage: backdrop WIDTH HEIGHT */

#include <gtk/gtk.h>
#include <stdlib.h>

static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  (void)data;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  const double bands[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    cairo_set_source_rgb(cr, bands[i][0], bands[i][1], bands[i][2]);
    cairo_rectangle(cr, width * i / 3.0, 0, width / 3.0 + 1, height);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (int y = 40; y < height; y += 120) {
    cairo_rectangle(cr, 0, y, width, 12);
    cairo_fill(cr);
  }
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    g_printerr("usage: backdrop WIDTH HEIGHT\n");
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "backdrop");
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DESKTOP);
  gtk_window_set_keep_below(GTK_WINDOW(window), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  g_signal_connect(window, "draw", G_CALLBACK(on_draw), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
