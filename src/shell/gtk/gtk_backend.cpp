/*
 * Builds the GTK application from a configuration and runs it until its last window is gone. The
 * factory refuses an empty window list, sets the process-wide names, starts GTK and only then
 * creates the windows. Every window's destroy signal lowers one shared counter, and the signal
 * that brings it to zero ends the main loop in which `run` is blocked.
 */
#include "shell/backend.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/renderer_environment.hpp"

namespace korvane::shell {
namespace {

class gtk_application final : public backend_application {
public:
  explicit gtk_application(context ctx) : ctx_(std::move(ctx)) {}

  void create_windows(const std::vector<service_kind>& services, const command_handler& handler,
                      const std::shared_ptr<event_relay>& events, const std::function<void()>& before_unasked_close) {
    for (const auto& options : ctx_.windows) {
      // The window keeps references to the context and to its options, so both come from the
      // member copy, which outlives the windows, and not from the caller's.
      auto window = std::make_unique<gtk::main_window>(ctx_, options, services, handler, events, before_unasked_close);
      g_signal_connect(window->window(), "destroy", G_CALLBACK(on_window_destroyed), this);
      windows_.push_back(std::move(window));
      ++open_windows_;
    }
    for (const auto& window : windows_) {
      window->show();
    }
  }

  int run() override {
    // With no window open nothing would call gtk_main_quit, so the loop is not entered.
    if (open_windows_ > 0) {
      gtk_main();
    }
    return 0;
  }

private:
  static void on_window_destroyed(GtkWidget* /*widget*/, gtk_application* self) {
    if (--self->open_windows_ == 0) {
      gtk_main_quit();
    }
  }

  context ctx_;
  std::vector<std::unique_ptr<gtk::main_window>> windows_;
  int open_windows_ = 0;
};

} // namespace

std::expected<std::unique_ptr<backend_application>, std::string>
make_backend_application(const context& ctx, const std::vector<service_kind>& services, const command_handler& handler,
                         const std::shared_ptr<event_relay>& events,
                         const std::function<void()>& before_unasked_close) {
  if (ctx.windows.empty()) {
    return std::unexpected("the configuration lists no window");
  }
  gtk::set_renderer_switches_for_our_processes();
  // GDK derives the window class from the program name at startup, so the name is set before GTK
  // is initialised.
  g_set_prgname(ctx.product_name.c_str());
  g_set_application_name(ctx.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected("cannot open the display");
  }
  auto app = std::make_unique<gtk_application>(ctx);
  app->create_windows(services, handler, events, before_unasked_close);
  return app;
}

} // namespace korvane::shell
