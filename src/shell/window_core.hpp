#pragma once
// The platform-neutral half of a window: it routes the page's calls (window calls,
// event subscriptions, the services, the application's commands), sends events to
// the page, and runs the close handshake, in which a page that listens for
// "close-requested" decides whether the window closes.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/command.hpp"
#include "shell/command_queue.hpp"
#include "shell/service.hpp"
#include "shell/window_backend.hpp"

namespace korvane::shell {

/// Queues a command job away from the window, as `command_queue::post` does.
using command_poster = std::function<void(std::shared_ptr<const command_args> args, command_queue::job_fn job,
                                          command_queue::done_fn done)>;

/// Routing, events and the close handshake of one window.
class window_core {
public:
  /// `handler` answers the application's commands, run through `post_command`;
  /// without a handler every command name is left unanswered.
  window_core(window_backend& window, command_handler handler, command_poster post_command);

  /// Adds a service; services are asked in the order they were added.
  void add_service(std::unique_ptr<service> service);
  /// Lets every service go (they may hold on to the window, which is going).
  void clear_services();

  /// Answers one call from the page; returns false when nobody answers its name.
  bool route(std::string_view name, const std::shared_ptr<const command_args>& args, const reply_fn& reply);

  /// Delivers an event to the page's dispatcher.
  void emit(std::string_view event, const nlohmann::json& payload);

  /// The user or the system asks to close the window: answers true when it may
  /// close now, false when the request went to the page, which decides.
  [[nodiscard]] bool close_requested();

  /// The page was loaded again after its process ended: its subscriptions died with
  /// it, and the services hear of it.
  void page_reloaded();

private:
  bool handle_event_call(std::string_view operation, const command_args& args, const reply_fn& reply);
  bool handle_window_call(std::string_view operation, const command_args& args, const reply_fn& reply);
  [[nodiscard]] bool page_listens(std::string_view event) const;

  window_backend& window_;
  command_handler handler_;
  command_poster post_command_;
  std::vector<std::unique_ptr<service>> services_;
  std::map<std::string, int, std::less<>> listeners_;
  bool close_confirmed_ = false;
  bool close_request_unheard_ = false; // sent to the page, which has not yet taken it
};

} // namespace korvane::shell
