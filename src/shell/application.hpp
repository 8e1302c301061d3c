#pragma once
// The neutral application API: a builder that takes the shell services and the
// command handler, and an application that runs the event loop. Each platform
// backend implements backend.hpp; nothing here names a platform type.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/command.hpp"
#include "shell/context.hpp"
#include "shell/event_relay.hpp"

namespace korvane::shell {

/// The ready-made services a builder can register; the order of registration is kept.
enum class service_kind : std::uint8_t { dialogs, link_opener, updater, process_control };

class backend_application;

/// A built application, ready to run its event loop.
class application {
public:
  explicit application(std::unique_ptr<backend_application> backend);
  application(application&&) noexcept;
  application& operator=(application&&) noexcept;
  ~application();

  /// Runs the event loop until the last window is gone; answers the exit status.
  int run();

private:
  std::unique_ptr<backend_application> backend_;
};

/// Collects the services and the command handler, then builds the application.
class builder {
public:
  builder& service(service_kind kind);
  builder& handler(command_handler handler);
  /// The relay through which the commands send events to the page; the window connects to it.
  builder& events(std::shared_ptr<event_relay> relay);
  /// Called on the main thread just before a window closes without asking its page
  /// (no page listens for close requests, its process ended, or it left a request
  /// untaken too long), so that what the page held can still be kept.
  builder& before_unasked_close(std::function<void()> hook);

  /// Creates the configured windows and starts loading their pages; fails with
  /// a text when the desktop cannot be reached or a window cannot be made.
  [[nodiscard]] std::expected<application, std::string> build(const context& ctx) &&;

private:
  std::vector<service_kind> services_;
  command_handler handler_;
  std::shared_ptr<event_relay> events_;
  std::function<void()> before_unasked_close_;
};

} // namespace korvane::shell
