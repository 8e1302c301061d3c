#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/window_parts.hpp"

namespace korvane::shell::gtk {
namespace {

/// Milliseconds since this process was started, from the kernel's own record of
/// its start (so the time before main(), spent loading libraries, counts too).
double ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the fields after it are plain numbers.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) {
      start_ticks = std::stoull(field);
    }
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  return now_ms - static_cast<double>(start_ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void mark(std::string_view moment) {
  std::fprintf(stderr, "korvane-startup %.*s %.1f\n", static_cast<int>(moment.size()), moment.data(),
               ms_since_process_start());
}

gboolean on_map(GtkWidget* /*window*/, GdkEvent* /*event*/, gpointer /*data*/) {
  mark("window-shown");
  return FALSE;
}

void on_painted(GObject* view, GAsyncResult* result, gpointer /*data*/) {
  GError* error = nullptr;
  auto value = adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  const gerror_ptr failure(error);
  if (failure) {
    return;
  }
  mark("first-paint");
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer /*data*/) {
  if (event != WEBKIT_LOAD_FINISHED) {
    return;
  }
  mark("page-loaded");
  // The page stays hidden while its root carries data-starting (until the stored settings are
  // applied); two animation frames after that goes, its first visible frame has been painted.
  constexpr const char* two_frames_after_shown = R"(
    const root = document.documentElement;
    await new Promise((shown) => {
      if (!root.hasAttribute("data-starting")) return shown();
      const watch = new MutationObserver(() => {
        if (root.hasAttribute("data-starting")) return;
        watch.disconnect();
        shown();
      });
      watch.observe(root, { attributes: true, attributeFilter: ["data-starting"] });
    });
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));)";
  webkit_web_view_call_async_javascript_function(view, two_frames_after_shown, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_painted, nullptr);
}

} // namespace

void install_startup_trace(GtkWindow* window, WebKitWebView* view) {
  const char* flag = std::getenv("KORVANE_TRACE_STARTUP");
  if (flag == nullptr || std::string_view(flag) != "1") {
    return;
  }
  mark("window-created");
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

} // namespace korvane::shell::gtk
