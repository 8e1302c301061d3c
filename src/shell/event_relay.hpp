#pragma once
// Events from the application's commands to the page. A command may run on any
// thread; the page can only be reached from the window's main thread, and only
// while a window shows it. The relay carries each event across.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvane::shell {

/// Carries events from any thread to the page of the window connected to it.
class event_relay {
public:
  /// Runs a task on the window's main thread soon; callable from any thread.
  using post_fn = std::function<void(std::function<void()> task)>;
  /// Hands one event to the page; called on the main thread.
  using deliver_fn = std::function<void(std::string_view event, const nlohmann::json& payload)>;

  event_relay();

  /// Connects a window (on its main thread): later events reach its page.
  void connect(post_fn post, deliver_fn deliver);
  /// The window is going (on its main thread): events not yet delivered, and later ones, are dropped.
  void disconnect();

  /// Sends an event from any thread. Events are delivered on the main thread in the
  /// order sent; without a connected window they are dropped.
  void send(std::string event, nlohmann::json payload);

private:
  struct state;
  std::shared_ptr<state> state_; // shared with the tasks on their way to the main thread
};

} // namespace korvane::shell
