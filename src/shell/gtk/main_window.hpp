#pragma once
// The main window: a frameless GTK window filled by the web view that shows the
// page. It carries out the window operations of the neutral window core
// (shell/window_core.hpp), which routes the page's calls, sends its events and
// decides the close handshake.

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/application.hpp"
#include "shell/gtk/command_worker.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/service.hpp"
#include "shell/window_core.hpp"

namespace korvane::shell::gtk {

class main_window final : private window_backend {
public:
  main_window(const context& ctx, const window_options& options, const std::vector<service_kind>& services,
              command_handler handler, std::shared_ptr<event_relay> events, std::function<void()> before_unasked_close);
  main_window(const main_window&) = delete;
  main_window& operator=(const main_window&) = delete;
  ~main_window() override;

  /// Shows the window and starts loading the page.
  void show();

  [[nodiscard]] GtkWindow* window() const { return window_; }

private:
  void set_title(const std::string& title) override;
  void minimize() override;
  [[nodiscard]] bool is_maximized() const override;
  void maximize() override;
  void unmaximize() override;
  void start_drag() override;
  void close() override;
  void destroy() override;
  void release_page_memory() override;
  void run_script(const std::string& script, std::function<void()> on_run) override;
  void run_after(std::chrono::milliseconds delay, std::function<void()> run) override;

  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, main_window* self);
  static void on_view_resized(GtkWidget* view, GdkRectangle* allocation, main_window* self);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, main_window* self);
  static void on_destroy(GtkWidget* widget, main_window* self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        main_window* self);
  static void on_script_run(GObject* view, GAsyncResult* result, gpointer on_run);
  static gboolean on_timer(gpointer pending);

  const context& ctx_;
  const window_options& options_;
  GtkWindow* window_ = nullptr;   // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr; // owned by the window
  gobject_ptr<WebKitWebContext> web_context_;
  gobject_ptr<WebKitUserContentManager> content_manager_;
  service_host host_;
  std::function<void(const std::string&)> new_window_request_;
  command_worker commands_;
  std::set<guint> timers_; // main-loop sources of `run_after` not yet run, removed with the window
  window_core core_;
  std::shared_ptr<event_relay> events_;
  bool destroying_ = false;
  guint32 last_press_time_ = GDK_CURRENT_TIME;
  int width_ = 0;
  int height_ = 0;
};

} // namespace korvane::shell::gtk
