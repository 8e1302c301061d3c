#pragma once
// The main window: a frameless GTK window filled by the web view that shows the
// page. It answers the page's window calls (shell:window.*, shell:event.*), sends
// window events to the page, and routes every other call to the services and the
// application's command handler.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/application.hpp"
#include "shell/gtk/command_worker.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/service.hpp"

namespace korvane::shell::gtk {

class main_window {
public:
  main_window(const context& ctx, const window_options& options, const std::vector<service_kind>& services,
              command_handler handler);
  main_window(const main_window&) = delete;
  main_window& operator=(const main_window&) = delete;
  ~main_window();

  /// Shows the window and starts loading the page.
  void show();

  [[nodiscard]] GtkWindow* window() const { return window_; }

private:
  bool route(std::string_view name, const std::shared_ptr<const command_args>& args, const reply_fn& reply);
  bool handle_window_call(std::string_view name, const command_args& args, const reply_fn& reply);
  void emit(std::string_view event, const nlohmann::json& payload);
  void emit_close_request();
  [[nodiscard]] bool page_listens(const std::string& event) const;

  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, main_window* self);
  static void on_view_resized(GtkWidget* view, GdkRectangle* allocation, main_window* self);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, main_window* self);
  static void on_destroy(GtkWidget* widget, main_window* self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        main_window* self);
  static void on_close_request_delivered(GObject* view, GAsyncResult* result, gpointer self);

  const context& ctx_;
  const window_options& options_;
  command_handler handler_;
  GtkWindow* window_ = nullptr;   // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr; // owned by the window
  gobject_ptr<WebKitWebContext> web_context_;
  gobject_ptr<WebKitUserContentManager> content_manager_;
  service_host host_;
  std::function<void(const std::string&)> new_window_request_;
  std::vector<std::unique_ptr<service>> services_;
  command_worker commands_;
  std::map<std::string, int, std::less<>> listeners_;
  bool close_confirmed_ = false;
  bool close_request_unheard_ = false; // sent to the page, which has not yet taken it
  bool destroying_ = false;
  guint32 last_press_time_ = GDK_CURRENT_TIME;
  int width_ = 0;
  int height_ = 0;
};

} // namespace korvane::shell::gtk
