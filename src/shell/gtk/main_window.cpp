/*
 * Builds a web view inside a GTK window and ties both to a window core that makes the decisions.
 * The constructor sets up the web context, the view, its look, the signal handlers, the bridge and
 * the services, in that order; `show` then loads the page. Calls from the page reach the core
 * through the bridge, and the core acts on the window through the operations overridden here. GTK
 * signals report close requests, size changes and a lost page process back to it, and destroying
 * the window disconnects the event relay and drops the services.
 */
#include "shell/gtk/main_window.hpp"

#include <cstdlib>

#include "shell/gtk/bridge.hpp"
#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/text_bounds.hpp"
#include "shell/gtk/window_parts.hpp"

namespace korvane::shell::gtk {
namespace {

/// Without a compositing manager transparent pixels would show black, so the page
/// is told to draw an opaque, square-cornered window instead.
constexpr const char* opaque_window_script = "document.documentElement.classList.add('opaque-window');";

std::string page_address(const context& ctx, const window_options& options) {
  // The slash is added here, so the configured server address is expected without one at its end.
  // The same holds for the prefixes below, which have to match the address built here.
  if (!ctx.dev_server_url.empty()) {
    return ctx.dev_server_url + "/" + options.page;
  }
  return std::string(page_origin) + "/" + options.page;
}

std::vector<std::string> trusted_prefixes(const context& ctx) {
  // The closing slash marks the end of host and port. Without it, a plain prefix comparison for
  // port 80 would also accept port 8080.
  std::vector<std::string> prefixes{std::string(page_origin) + "/"};
  if (!ctx.dev_server_url.empty()) {
    prefixes.push_back(ctx.dev_server_url + "/");
  }
  return prefixes;
}

// The caller receives the only reference to the new settings and has to adopt it.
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
                         command_handler handler, std::shared_ptr<event_relay> events,
                         std::function<void()> before_unasked_close)
    : ctx_(ctx), options_(options),
      core_(
          *this, std::move(handler),
          [this](std::shared_ptr<const command_args> args, std::function<command_outcome(const command_args&)> job,
                 std::function<void(command_outcome)> done) {
            // The core may hand over jobs for as long as it exists. The worker is declared before
            // the core in the class, so it is built earlier and destroyed later; swapping the two
            // members would break that.
            commands_.post(std::move(args), std::move(job), std::move(done));
          },
          std::move(before_unasked_close)),
      events_(std::move(events)) {
  const bool automation = automation_requested();

  web_context_ = adopt(webkit_web_context_new_ephemeral());
  // The scheme and the page extension are registered on the context before a view exists, so that
  // they are in place when the view's web process starts.
  register_page_scheme(web_context_.get(), ctx.embedded_root);
  load_page_extension(web_context_.get());
  content_manager_ = adopt(webkit_user_content_manager_new());
  auto settings = adopt(make_settings(automation, !ctx.dev_server_url.empty()));

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The context, the content manager and the automation flag can only be given at construction, so
  // the view is made with g_object_new and not configured afterwards. It starts with a floating
  // reference, which the window takes over when the view is added to it.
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
  // The shadow is tried last, after every condition for it holds, so a window that cannot have one
  // is not altered. If it is installed, the decorated flag is left alone although the options ask
  // for no decorations, because GTK draws the shadow as part of its own decorations.
  const bool shadow = !options.decorations && options.shadow && composited && install_drop_shadow(window_);
  if (!shadow) {
    gtk_window_set_decorated(window_, options.decorations ? TRUE : FALSE);
  }
  // A widget's visual must be chosen before it is realized, so this has to happen before `show`. A
  // shadow needs an alpha channel even when the page itself is opaque.
  if (composited && (options.transparent || shadow)) {
    gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
  }
  // A transparent window gets a clear background when the screen is composited, and an opaque
  // fallback when it is not. A window that did not ask for transparency keeps the view's default
  // background.
  if (options.transparent && composited) {
    // GTK draws the shadow while it paints the window, so a shadowed window keeps
    // GTK painting, with a transparent background from its style.
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), shadow ? FALSE : TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  } else if (options.transparent) {
    install_pre_paint_background(window_, view_, ctx.embedded_root, options.theme);
    const glib_ptr<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(opaque_window_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    // The content manager takes its own reference to the script, so the local one can be released
    // at the end of this block.
    webkit_user_content_manager_add_script(content_manager_.get(), script.get());
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // The handlers receive this object as a raw pointer and the destructor does not disconnect them,
  // so the object has to live until the GTK window has been destroyed.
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
    install_file_drop(view_,
                      [this](std::string_view event, const nlohmann::json& payload) { core_.emit(event, payload); });
  }
  install_window_input_method(view_);
  // The address of the callback is passed because the callback is still empty here; the link
  // opener fills it in when the services are made below.
  install_navigation_lock(view_, trusted_prefixes(ctx), &new_window_request_);
  install_bridge(content_manager_.get(), view_, trusted_prefixes(ctx),
                 [this](std::string_view name, const std::shared_ptr<const command_args>& args, const reply_fn& reply) {
                   return core_.route(name, args, reply);
                 });
  if (automation) {
    enable_automation(web_context_.get(), view_, ctx);
  }
  install_startup_trace(window_, view_);
  install_main_loop_watch();
  install_window_icon(window_, ctx.embedded_root);

  // The host has to be complete before the loop below, since a service may read it in its
  // constructor, as the link opener does with the new window callback.
  host_.window = window_;
  host_.view = view_;
  host_.ctx = &ctx_;
  host_.emit = [this](std::string_view event, const nlohmann::json& payload) { core_.emit(event, payload); };
  host_.new_window_request = &new_window_request_;
  for (const auto kind : services) {
    core_.add_service(make_service(kind, host_));
  }
  if (events_) {
    // Events are delivered by way of the main loop, because the core and the web view belong to
    // its thread. The relay is connected last, when the core already has its services, and
    // `on_destroy` disconnects it.
    events_->connect(post_to_main_loop,
                     [this](std::string_view event, const nlohmann::json& payload) { core_.emit(event, payload); });
  }
}

main_window::~main_window() {
  for (const guint timer : timers_) {
    // Removing a source also runs its destroy function, which frees the pending call without
    // running it. That function does not touch the set, so the set does not change during the
    // loop.
    g_source_remove(timer);
  }
}

void main_window::show() {
  // Loading first lets the web process start while the window is being mapped.
  webkit_web_view_load_uri(view_, page_address(ctx_, options_).c_str());
  // A window configured as hidden still loads its page; it is just not mapped.
  if (options_.visible) {
    gtk_widget_show_all(GTK_WIDGET(window_));
    if (options_.focused) {
      gtk_window_present(window_);
      gtk_widget_grab_focus(GTK_WIDGET(view_));
    }
  }
}

void main_window::set_title(const std::string& title) {
  gtk_window_set_title(window_, bounded_text(title, longest_title).c_str());
}

void main_window::minimize() {
  gtk_window_iconify(window_);
}

bool main_window::is_maximized() const {
  return gtk_window_is_maximized(window_) != FALSE;
}

void main_window::maximize() {
  gtk_window_maximize(window_);
}

void main_window::unmaximize() {
  gtk_window_unmaximize(window_);
}

void main_window::start_drag() {
  // The window manager wants the time of the press that started the drag, which `on_button_press`
  // recorded earlier.
  begin_window_move(window_, last_press_time_);
}

void main_window::close() {
  // This goes through the delete event, so `on_delete` still asks the core whether the window may
  // close.
  gtk_window_close(window_);
}

void main_window::destroy() {
  // Unlike `close`, this sends no delete event, so the core is not asked again.
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void main_window::release_page_memory() {
  ask_page_to_collect_garbage(view_);
}

void main_window::run_script(const std::string& script, std::function<void()> on_run) {
  GAsyncReadyCallback finished = nullptr;
  gpointer pending = nullptr;
  // Without a callback WebKit is given no completion handler, and the outcome of the script is not
  // reported. Otherwise the function moves to the heap, since the script finishes after this call
  // has returned.
  if (on_run) {
    finished = on_script_run;
    pending = new std::function<void()>(std::move(on_run));
  }
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, finished, pending);
}

void main_window::on_script_run(GObject* view, GAsyncResult* result, gpointer on_run) {
  // Takes back the function allocated in `run_script`, so it is freed whether or not the script
  // succeeded.
  const std::unique_ptr<std::function<void()>> pending(static_cast<std::function<void()>*>(on_run));
  GError* error = nullptr;
  gobject_ptr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
  const gerror_ptr failure(error);
  // After a failure the callback is dropped without being called, so a caller must not count on it
  // to learn that the script has ended.
  if (!failure) {
    (*pending)();
  }
}

namespace {

/// One `run_after` call waiting on the main loop.
struct pending_run {
  // Points at the window's own set, which stays valid because the destructor removes every source
  // still listed there.
  std::set<guint>* timers;
  guint id = 0;
  std::function<void()> run;
};

} // namespace

void main_window::run_after(std::chrono::milliseconds delay, std::function<void()> run) {
  auto* pending = new pending_run{&timers_, 0, std::move(run)};
  // The id is known only once the source exists, so it is filled in afterwards. On the main thread
  // the timer cannot fire in between, as the loop has to regain control first. The delay must not
  // be negative, because it is cast to an unsigned number.
  pending->id = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), on_timer, pending,
                                   [](gpointer data) { delete static_cast<pending_run*>(data); });
  timers_.insert(pending->id);
}

gboolean main_window::on_timer(gpointer pending) {
  auto* waiting = static_cast<pending_run*>(pending);
  // The id is erased before the call, because the call may schedule more timers or bring down the
  // window and the set with it. A finished id left in the set would later make the destructor
  // remove a source that no longer exists.
  waiting->timers->erase(waiting->id);
  waiting->run();
  // Returning this makes GLib drop the source and run its destroy function, which deletes the
  // pending call.
  return G_SOURCE_REMOVE;
}

gboolean main_window::on_delete(GtkWidget* /*widget*/, GdkEvent* /*event*/, main_window* self) {
  // The sense is reversed: FALSE lets GTK go on and destroy the window, TRUE keeps it open.
  return self->core_.close_requested() ? FALSE : TRUE;
}

void main_window::on_web_process_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                                            main_window* self) {
  // The page's process also ends when the window goes away, and loading again would then use a
  // view that is being torn down.
  if (self->destroying_) {
    return;
  }
  g_warning("the page's process %s; loading the page again", reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                                 ? "ran out of memory"
                                                             : reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                                                                                                    : "was ended");
  // The core hears about the loss before the new load begins, so what it does about the old page
  // cannot affect the new one.
  self->core_.page_reloaded();
  webkit_web_view_load_uri(self->view_, page_address(self->ctx_, self->options_).c_str());
}

void main_window::on_view_resized(GtkWidget* /*view*/, GdkRectangle* allocation, main_window* self) {
  // GTK may allocate the same size repeatedly, and only a change is reported. Starting from 0 by
  // 0, a first allocation of 800 by 600 is sent, a second identical one is not, and 800 by 601 is
  // sent again.
  if (allocation->width != self->width_ || allocation->height != self->height_) {
    self->width_ = allocation->width;
    self->height_ = allocation->height;
    self->core_.emit("resized", {{"width", allocation->width}, {"height", allocation->height}});
  }
}

void main_window::on_destroy(GtkWidget* /*widget*/, main_window* self) {
  // The flag goes first so that a process ending during the teardown does not start a reload. The
  // relay is cut off next, so it delivers no more events while the services are being cleared.
  self->destroying_ = true;
  if (self->events_) {
    self->events_->disconnect();
  }
  // Services hold on to the view; they go while it still exists.
  self->core_.clear_services();
}

gboolean main_window::on_button_press(GtkWidget* /*widget*/, GdkEventButton* event, main_window* self) {
  // A move started from the page needs the time of the press that began it.
  self->last_press_time_ = event->time;
  // FALSE lets the press travel on to the web view, so the page still receives the click.
  return FALSE;
}

} // namespace korvane::shell::gtk
