// The floor korvane stands on: one GTK window holding one WebKit web view, set up as korvane sets up
// its own (the same renderer switches, hardware acceleration off, an ephemeral web context), showing
// a page with nothing but a small focused text field. Whatever this program costs in start-up time,
// memory and key → screen latency, no page in this engine on this machine can cost less.
// The window title ends in " *" once the text field was typed into, as an editor marks a change.
// Two animation frames after the page loaded it prints "korvane-startup first-paint <ms>" to standard
// error, counted from the kernel's record of the process start, as korvane does when started with
// KORVANE_TRACE_STARTUP=1, so both are measured alike.
// Usage: bare_web_view
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

static const char page[] = "<!doctype html><html><head><meta charset='utf-8'><title>bare web view</title></head>"
                           "<body style='margin:0'>"
                           "<input autofocus size='40' oninput=\"document.title = 'bare web view *'\">"
                           "</body></html>";

static void on_title(WebKitWebView* view, GParamSpec* property, gpointer window) {
  (void)property;
  const gchar* title = webkit_web_view_get_title(view);
  if (title != NULL) gtk_window_set_title(GTK_WINDOW(window), title);
}

static double ms_since_process_start(void) {
  char text[1024] = {0};
  FILE* stat = fopen("/proc/self/stat", "r");
  if (stat == NULL) return -1;
  size_t length = fread(text, 1, sizeof text - 1, stat);
  fclose(stat);
  text[length] = 0;
  // The fields after the command name (which may hold blanks) are plain numbers; the start time is
  // the 22nd field, the 20th after the name's closing parenthesis and the state.
  char* field = strrchr(text, ')');
  if (field == NULL) return -1;
  unsigned long long start_ticks = 0;
  for (int index = 2; index <= 22 && field != NULL; ++index) {
    field = strchr(field + 1, ' ');
    if (index == 21 && field != NULL) start_ticks = strtoull(field + 1, NULL, 10);
  }
  struct timespec now;
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6 -
         (double)start_ticks * 1000.0 / (double)sysconf(_SC_CLK_TCK);
}

static void on_painted(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  if (value != NULL) g_object_unref(value);
  fprintf(stderr, "korvane-startup first-paint %.1f\n", ms_since_process_start());
}

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  static const char two_frames[] =
      "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));";
  webkit_web_view_call_async_javascript_function(view, two_frames, -1, NULL, NULL, NULL, NULL, on_painted, NULL);
}

int main(int argc, char** argv) {
  // korvane's own switches, each only when not set already (see its renderer_environment.cpp).
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128", 0);
  setenv("GDK_GL", "disable", 0);
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  WebKitWebView* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
  g_object_unref(settings);
  g_object_unref(context);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title), window);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  webkit_web_view_load_html(view, page, NULL);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  gtk_main();
  return 0;
}
