#pragma once
// The platform-neutral half of a window: it routes the page's calls (window calls,
// event subscriptions, the services, the application's commands), sends events to
// the page, and runs the close handshake, in which a page that listens for
// "close-requested" decides whether the window closes.

#include <chrono>
#include <cstdint>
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

/// How long a page that listens for close requests may leave one untaken before it
/// counts as gone: a page busy with a long save or a large paste takes it late, and
/// must still be asked.
inline constexpr std::chrono::milliseconds unanswered_close_bound{5000};

/// Routing, events and the close handshake of one window.
class window_core {
public:
  /// `handler` answers the application's commands, run through `post_command`;
  /// without a handler every command name is left unanswered. `before_unasked_close`,
  /// when set, is called just before every close that the page was not asked about
  /// (no page listens, its process ended, or it left a request untaken too long).
  window_core(window_backend& window, command_handler handler, command_poster post_command,
              std::function<void()> before_unasked_close = {});

  /// Adds a service; services are asked in the order they were added.
  void add_service(std::unique_ptr<service> service);
  /// Lets every service go (they may hold on to the window, which is going).
  void clear_services();

  /// Answers one call from the page; returns false when nobody answers its name.
  bool route(std::string_view name, const std::shared_ptr<const command_args>& args, const reply_fn& reply);

  /// Delivers an event to the page's dispatcher.
  void emit(std::string_view event, const nlohmann::json& payload);

  /// The user or the system asks to close the window: answers true when it may
  /// close now, false when the request went to the page, which decides, or when the
  /// page is still busy with the one before and has not yet been silent for
  /// `unanswered_close_bound`.
  [[nodiscard]] bool close_requested();

  /// The page was loaded again after its process ended: its subscriptions died with
  /// it, and the services hear of it.
  void page_reloaded();

private:
  bool handle_event_call(std::string_view operation, const command_args& args, const reply_fn& reply);
  bool handle_window_call(std::string_view operation, const command_args& args, const reply_fn& reply);
  [[nodiscard]] bool page_listens(std::string_view event) const;
  void run_before_unasked_close();

  /// Where the last close request sent to the page stands.
  enum class close_request : std::uint8_t {
    none,    // none sent, or the page took it
    unheard, // sent; the page has not run it yet
    overdue, // sent, and not run within the bound
  };

  window_backend& window_;
  command_handler handler_;
  command_poster post_command_;
  std::vector<std::unique_ptr<service>> services_;
  std::map<std::string, int, std::less<>> listeners_;
  std::function<void()> before_unasked_close_;
  bool close_confirmed_ = false;
  close_request close_request_ = close_request::none;
  // Tells the answers and timers of an earlier request (or of a page gone since) from
  // those of the current one.
  std::uint64_t close_request_number_ = 0;
};

} // namespace korvane::shell
