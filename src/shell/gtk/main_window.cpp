#include "shell/gtk/main_window.hpp"

#include <cstdlib>

#include "shell/gtk/bridge.hpp"
#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/text_bounds.hpp"
#include "shell/gtk/window_parts.hpp"

namespace korvane::shell::gtk {
namespace {

constexpr std::string_view window_prefix = "shell:window.";
constexpr std::string_view event_prefix = "shell:event.";

/// Without a compositing manager transparent pixels would show black, so the page
/// is told to draw an opaque, square-cornered window instead.
constexpr const char* opaque_window_script = "document.documentElement.classList.add('opaque-window');";

std::string page_address(const context& ctx, const window_options& options) {
  if (!ctx.dev_server_url.empty()) {
    return ctx.dev_server_url + "/" + options.page;
  }
  return std::string(page_origin) + "/" + options.page;
}

std::vector<std::string> trusted_prefixes(const context& ctx) {
  std::vector<std::string> prefixes{std::string(page_origin) + "/"};
  if (!ctx.dev_server_url.empty()) {
    prefixes.push_back(ctx.dev_server_url + "/");
  }
  return prefixes;
}

WebKitSettings* make_settings(bool automation, bool development) {
  WebKitSettings* settings = webkit_settings_new();
  // Software rendering starts faster and uses less memory on machines without a GPU,
  // and a text editor gains nothing from compositing on the GPU.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation ? TRUE : FALSE);
  webkit_settings_set_enable_developer_extras(settings, development ? TRUE : FALSE);
  return settings;
}

} // namespace

main_window::main_window(const context& ctx, const window_options& options, const std::vector<service_kind>& services,
                         command_handler handler)
    : ctx_(ctx), options_(options), handler_(std::move(handler)) {
  const bool automation = automation_requested();

  web_context_ = adopt(webkit_web_context_new_ephemeral());
  register_page_scheme(web_context_.get(), ctx.embedded_root);
  content_manager_ = adopt(webkit_user_content_manager_new());
  auto settings = adopt(make_settings(automation, !ctx.dev_server_url.empty()));

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "user-content-manager",
                                       content_manager_.get(), "settings", settings.get(),
                                       "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));

  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_default_size(window_, options.width, options.height);
  GdkGeometry hints{};
  hints.min_width = options.min_width;
  hints.min_height = options.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, options.resizable ? TRUE : FALSE);
  gtk_window_set_role(window_, options.label.c_str());

  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  const bool composited = rgba != nullptr && gdk_screen_is_composited(screen);
  const bool shadow = !options.decorations && options.shadow && composited && install_drop_shadow(window_);
  if (!shadow) {
    gtk_window_set_decorated(window_, options.decorations ? TRUE : FALSE);
  }
  if (composited && (options.transparent || shadow)) {
    gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
  }
  if (options.transparent && composited) {
    // GTK draws the shadow while it paints the window, so a shadowed window keeps
    // GTK painting, with a transparent background from its style.
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), shadow ? FALSE : TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  } else if (options.transparent) {
    install_pre_paint_background(window_, view_, ctx.embedded_root, options.theme);
    WebKitUserScript* script = webkit_user_script_new(opaque_window_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_.get(), script);
    webkit_user_script_unref(script);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  // The view's size is the window's inner size, also when GTK draws a shadow
  // around the window and the window itself is larger.
  g_signal_connect(view_, "size-allocate", G_CALLBACK(on_view_resized), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // window.close() in the page, and WebDriver ending its session, close the window.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);

  if (options.resizable && !options.decorations) {
    install_edge_resize(window_, view_);
  }
  if (options.file_drop) {
    install_file_drop(view_, [this](std::string_view event, const nlohmann::json& payload) { emit(event, payload); });
  }
  install_navigation_lock(view_, trusted_prefixes(ctx), &new_window_request_);
  install_bridge(content_manager_.get(), view_, trusted_prefixes(ctx),
                 [this](std::string_view name, const std::shared_ptr<const command_args>& args, const reply_fn& reply) {
                   return route(name, args, reply);
                 });
  if (automation) {
    enable_automation(web_context_.get(), view_, ctx);
  }
  install_startup_trace(window_, view_);
  install_main_loop_watch();
  install_window_icon(window_, ctx.embedded_root);

  host_.window = window_;
  host_.view = view_;
  host_.ctx = &ctx_;
  host_.emit = [this](std::string_view event, const nlohmann::json& payload) { emit(event, payload); };
  host_.new_window_request = &new_window_request_;
  for (const auto kind : services) {
    services_.push_back(make_service(kind, host_));
  }
}

main_window::~main_window() = default;

void main_window::show() {
  // Loading first lets the web process start while the window is being mapped.
  webkit_web_view_load_uri(view_, page_address(ctx_, options_).c_str());
  if (options_.visible) {
    gtk_widget_show_all(GTK_WIDGET(window_));
    if (options_.focused) {
      gtk_window_present(window_);
      gtk_widget_grab_focus(GTK_WIDGET(view_));
    }
  }
}

bool main_window::route(std::string_view name, const std::shared_ptr<const command_args>& args, const reply_fn& reply) {
  if (!name.starts_with("shell:")) {
    if (!handler_) {
      return false;
    }
    // Commands touch the disk: they run on the worker, so the window keeps answering.
    commands_.post(
        args,
        [handler = handler_, command = std::string(name)](const command_args& read) { return handler(command, read); },
        [reply, command = std::string(name)](command_worker::outcome result) {
          reply(result ? std::move(*result) : command_result(std::unexpected(command_not_found(command))));
        });
    return true;
  }
  if (handle_window_call(name, *args, reply)) {
    return true;
  }
  for (const auto& service : services_) {
    if (service->handle(name, *args, reply)) {
      return true;
    }
  }
  return false;
}

bool main_window::handle_window_call(std::string_view name, const command_args& args, const reply_fn& reply) {
  if (name.starts_with(event_prefix)) {
    const auto operation = name.substr(event_prefix.size());
    if (operation != "listen" && operation != "unlisten") {
      return false;
    }
    auto event = args.string("event");
    if (!event) {
      reply(std::unexpected(event.error()));
      return true;
    }
    auto& count = listeners_[*event];
    count = operation == "listen" ? count + 1 : std::max(0, count - 1);
    reply(nullptr);
    return true;
  }
  if (!name.starts_with(window_prefix)) {
    return false;
  }
  const auto operation = name.substr(window_prefix.size());
  if (operation == "set_title") {
    auto title = args.string("title");
    if (!title) {
      reply(std::unexpected(title.error()));
      return true;
    }
    gtk_window_set_title(window_, bounded_text(*title, longest_title).c_str());
    reply(nullptr);
  } else if (operation == "minimize") {
    gtk_window_iconify(window_);
    reply(nullptr);
  } else if (operation == "toggle_maximize") {
    if (gtk_window_is_maximized(window_)) {
      gtk_window_unmaximize(window_);
    } else {
      gtk_window_maximize(window_);
    }
    reply(nullptr);
  } else if (operation == "is_maximized") {
    reply(gtk_window_is_maximized(window_) != FALSE);
  } else if (operation == "start_drag") {
    begin_window_move(window_, last_press_time_);
    reply(nullptr);
  } else if (operation == "destroy") {
    reply(nullptr);
    gtk_widget_destroy(GTK_WIDGET(window_));
  } else if (operation == "close") {
    // The page has heard the close request and did not cancel it.
    reply(nullptr);
    close_confirmed_ = true;
    gtk_window_close(window_);
  } else {
    return false;
  }
  return true;
}

void main_window::emit(std::string_view event, const nlohmann::json& payload) {
  // Replacing what is not UTF-8 keeps a stray byte from throwing inside a GTK handler.
  constexpr auto lenient = nlohmann::json::error_handler_t::replace;
  const std::string script = "window.__korvaneShellEvent?.(" + nlohmann::json(event).dump(-1, ' ', false, lenient) +
                             "," + payload.dump(-1, ' ', false, lenient) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

bool main_window::page_listens(const std::string& event) const {
  const auto it = listeners_.find(event);
  return it != listeners_.end() && it->second > 0;
}

void main_window::emit_close_request() {
  close_request_unheard_ = true;
  const std::string script = "window.__korvaneShellEvent?.(\"close-requested\",{});";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, on_close_request_delivered, this);
}

void main_window::on_close_request_delivered(GObject* view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  gobject_ptr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
  if (error != nullptr) {
    // The page did not run it (its process ended or the window went): the request
    // stays unheard, so the next one closes.
    g_error_free(error);
    return;
  }
  static_cast<main_window*>(self)->close_request_unheard_ = false;
}

gboolean main_window::on_delete(GtkWidget* /*widget*/, GdkEvent* /*event*/, main_window* self) {
  // A page that never took the last request (hung, or its process gone) must not
  // keep the window open: the second request closes.
  if (self->close_confirmed_ || !self->page_listens("close-requested") || self->close_request_unheard_) {
    return FALSE;
  }
  self->emit_close_request();
  return TRUE;
}

void main_window::on_web_process_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                                            main_window* self) {
  if (self->destroying_) {
    return;
  }
  g_warning("the page's process %s; loading the page again", reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                                 ? "ran out of memory"
                                                             : reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                                                                                                    : "was ended");
  // The subscriptions died with the page: until the new page listens again, a close
  // request closes at once.
  self->listeners_.clear();
  self->close_request_unheard_ = false;
  webkit_web_view_load_uri(self->view_, page_address(self->ctx_, self->options_).c_str());
}

void main_window::on_view_resized(GtkWidget* /*view*/, GdkRectangle* allocation, main_window* self) {
  if (allocation->width != self->width_ || allocation->height != self->height_) {
    self->width_ = allocation->width;
    self->height_ = allocation->height;
    self->emit("resized", {{"width", allocation->width}, {"height", allocation->height}});
  }
}

void main_window::on_destroy(GtkWidget* /*widget*/, main_window* self) {
  self->destroying_ = true;
  // Services hold on to the view; they go while it still exists.
  self->services_.clear();
}

gboolean main_window::on_button_press(GtkWidget* /*widget*/, GdkEventButton* event, main_window* self) {
  // A move started from the page needs the time of the press that began it.
  self->last_press_time_ = event->time;
  return FALSE;
}

} // namespace korvane::shell::gtk
