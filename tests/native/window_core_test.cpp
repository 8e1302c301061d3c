// The neutral window core against a fake window: which calls reach the window,
// the services and the commands, and when a close request closes the window.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "json_command_args.hpp"
#include "shell/window_core.hpp"

namespace {

using korvane::shell::command_args;
using korvane::shell::command_outcome;
using korvane::shell::command_result;
using korvane::shell::reply_fn;
using korvane::shell::window_core;
using korvane::testing_support::json_command_args;
using nlohmann::json;

/// Records what the core asked of the window; scripts wait in `pending` until
/// the test lets the page run them, and timers in `timers` until the test lets
/// their time pass.
class fake_window final : public korvane::shell::window_backend {
public:
  void set_title(const std::string& title) override { calls.push_back("set_title " + title); }
  void minimize() override { calls.emplace_back("minimize"); }
  [[nodiscard]] bool is_maximized() const override { return maximized; }
  void maximize() override {
    calls.emplace_back("maximize");
    maximized = true;
  }
  void unmaximize() override {
    calls.emplace_back("unmaximize");
    maximized = false;
  }
  void start_drag() override { calls.emplace_back("start_drag"); }
  void release_page_memory() override { calls.emplace_back("release_page_memory"); }
  void close() override { calls.emplace_back("close"); }
  void destroy() override { calls.emplace_back("destroy"); }
  void run_script(const std::string& script, std::function<void()> on_run) override {
    scripts.push_back(script);
    pending.push_back(std::move(on_run));
  }

  void run_after(std::chrono::milliseconds delay, std::function<void()> run) override {
    timers.emplace_back(delay, std::move(run));
  }

  /// The time of the timer started `index`-th passes.
  void timer_ends(std::size_t index) { timers.at(index).second(); }

  /// The page runs every script sent so far.
  void page_runs_scripts() {
    for (auto& on_run : pending) {
      if (on_run) {
        on_run();
      }
    }
    pending.clear();
  }

  std::vector<std::string> calls;
  std::vector<std::string> scripts;
  std::vector<std::function<void()>> pending;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
  bool maximized = false;
};

/// A service that answers the names it was given with its own tag.
class tagged_service final : public korvane::shell::service {
public:
  tagged_service(std::vector<std::string> names, std::string tag) : names_(std::move(names)), tag_(std::move(tag)) {}
  bool handle(std::string_view name, const command_args& /*args*/, const reply_fn& reply) override {
    if (std::ranges::find(names_, name) == names_.end()) {
      return false;
    }
    reply(json(tag_));
    return true;
  }

private:
  std::vector<std::string> names_;
  std::string tag_;
};

/// What one routed call came to.
struct routed {
  bool taken = false;
  std::vector<command_result> replies;
};

class window_core_test : public testing::Test {
protected:
  window_core_test()
      : core_(
            window_, handler(),
            [this](const std::shared_ptr<const command_args>& args,
                   const std::function<command_outcome(const command_args&)>& job,
                   const std::function<void(command_outcome)>& done) {
              ++posted_;
              done(job(*args));
            },
            [this] { ++unasked_closes_; }) {}

  /// The application's handler knows one command, "echo".
  static korvane::shell::command_handler handler() {
    return [](std::string_view name, const command_args& args) -> command_outcome {
      if (name != "echo") {
        return std::nullopt;
      }
      return command_result(json(*args.string("text")));
    };
  }

  routed call(const std::string& name, json args = json::object()) {
    routed result;
    result.taken = core_.route(name, std::make_shared<const json_command_args>(name, std::move(args)),
                               [&result](command_result answer) { result.replies.push_back(std::move(answer)); });
    return result;
  }

  void listen(const std::string& event) { ASSERT_TRUE(call("shell:event.listen", {{"event", event}}).taken); }

  fake_window window_;
  int posted_ = 0;
  int unasked_closes_ = 0; // the times the core let the window close without asking the page
  window_core core_;
};

TEST_F(window_core_test, commands_go_to_the_handler_through_the_queue) {
  const auto echoed = call("echo", {{"text", "hello"}});
  EXPECT_TRUE(echoed.taken);
  ASSERT_EQ(echoed.replies.size(), 1U);
  EXPECT_EQ(echoed.replies[0], command_result(json("hello")));
  EXPECT_EQ(posted_, 1);
}

TEST_F(window_core_test, a_command_the_handler_does_not_know_fails_with_the_not_found_text) {
  const auto unknown = call("no_such_command");
  EXPECT_TRUE(unknown.taken);
  ASSERT_EQ(unknown.replies.size(), 1U);
  EXPECT_EQ(unknown.replies[0], command_result(std::unexpected(korvane::shell::command_not_found("no_such_command"))));
}

TEST(window_core_without_handler, leaves_commands_unanswered) {
  fake_window window;
  window_core core(window, nullptr, [](auto&&...) { FAIL() << "nothing may be queued without a handler"; });
  EXPECT_FALSE(core.route("echo", std::make_shared<const json_command_args>("echo", json::object()),
                          [](const command_result&) { FAIL() << "nothing may answer"; }));
}

TEST_F(window_core_test, window_calls_reach_the_window) {
  struct window_call {
    std::string name;
    json args;
    std::vector<std::string> calls;
    command_result reply;
  };
  const std::vector<window_call> cases{
      {"shell:window.set_title", {{"title", "notes.txt — korvane"}}, {"set_title notes.txt — korvane"}, nullptr},
      {"shell:window.minimize", json::object(), {"minimize"}, nullptr},
      {"shell:window.toggle_maximize", json::object(), {"maximize"}, nullptr},
      {"shell:window.is_maximized", json::object(), {}, json(true)},
      {"shell:window.toggle_maximize", json::object(), {"unmaximize"}, nullptr},
      {"shell:window.is_maximized", json::object(), {}, json(false)},
      {"shell:window.start_drag", json::object(), {"start_drag"}, nullptr},
      {"shell:window.release_memory", json::object(), {"release_page_memory"}, nullptr},
      {"shell:window.destroy", json::object(), {"destroy"}, nullptr},
  };
  for (const auto& window_call : cases) {
    SCOPED_TRACE(window_call.name);
    window_.calls.clear();
    const auto result = call(window_call.name, window_call.args);
    EXPECT_TRUE(result.taken);
    EXPECT_EQ(window_.calls, window_call.calls);
    ASSERT_EQ(result.replies.size(), 1U);
    EXPECT_EQ(result.replies[0], window_call.reply);
  }
}

TEST_F(window_core_test, a_title_that_is_not_text_fails_and_leaves_the_window_alone) {
  const auto result = call("shell:window.set_title", {{"title", 7}});
  EXPECT_TRUE(result.taken);
  ASSERT_EQ(result.replies.size(), 1U);
  EXPECT_FALSE(result.replies[0].has_value());
  EXPECT_TRUE(window_.calls.empty());
}

TEST_F(window_core_test, other_shell_calls_go_to_the_services_in_the_order_they_were_added) {
  core_.add_service(std::make_unique<tagged_service>(std::vector<std::string>{"shell:dialog.ask"}, "dialogs"));
  core_.add_service(std::make_unique<tagged_service>(
      std::vector<std::string>{"shell:dialog.ask", "shell:window.unknown", "shell:event.emit"}, "second"));

  EXPECT_EQ(call("shell:dialog.ask").replies, std::vector<command_result>{json("dialogs")});
  // Window and event names the core does not know are the services' to answer.
  EXPECT_EQ(call("shell:window.unknown").replies, std::vector<command_result>{json("second")});
  EXPECT_EQ(call("shell:event.emit").replies, std::vector<command_result>{json("second")});
  EXPECT_FALSE(call("shell:nobody.answers").taken);
  EXPECT_EQ(posted_, 0);

  core_.clear_services();
  EXPECT_FALSE(call("shell:dialog.ask").taken);
}

TEST_F(window_core_test, events_reach_the_pages_dispatcher) {
  core_.emit("resized", {{"width", 800}, {"height", 600}});
  core_.emit("drag-drop", {{"paths", {"/tmp/\xff.txt"}}});
  EXPECT_EQ(window_.scripts, (std::vector<std::string>{
                                 R"(window.__korvaneShellEvent?.("resized",{"height":600,"width":800});)",
                                 "window.__korvaneShellEvent?.(\"drag-drop\",{\"paths\":[\"/tmp/\xEF\xBF\xBD.txt\"]});",
                             }));
}

TEST_F(window_core_test, a_listen_without_an_event_name_fails) {
  const auto result = call("shell:event.listen");
  EXPECT_TRUE(result.taken);
  ASSERT_EQ(result.replies.size(), 1U);
  EXPECT_FALSE(result.replies[0].has_value());
}

TEST_F(window_core_test, without_a_listener_a_close_request_closes_at_once_after_the_hook) {
  listen("drag-drop");
  EXPECT_TRUE(core_.close_requested());
  EXPECT_TRUE(window_.scripts.empty());
  EXPECT_EQ(unasked_closes_, 1);
}

TEST_F(window_core_test, a_listening_page_is_asked_and_decides) {
  listen("close-requested");
  EXPECT_FALSE(core_.close_requested());
  EXPECT_EQ(window_.scripts, std::vector<std::string>{R"(window.__korvaneShellEvent?.("close-requested",{});)"});
  window_.page_runs_scripts();

  // The page kept the window (unsaved work), so the next request asks it again.
  EXPECT_FALSE(core_.close_requested());
  window_.page_runs_scripts();
  EXPECT_EQ(window_.scripts.size(), 2U);

  // The page agrees: the window closes through the window system, which asks the core again.
  EXPECT_EQ(call("shell:window.close").replies, std::vector<command_result>{nullptr});
  EXPECT_EQ(window_.calls, std::vector<std::string>{"close"});
  EXPECT_TRUE(core_.close_requested());
  EXPECT_EQ(window_.scripts.size(), 2U);
  EXPECT_EQ(unasked_closes_, 0);
}

TEST_F(window_core_test, a_busy_page_is_still_asked_when_a_second_request_comes_before_the_bound) {
  listen("close-requested");
  EXPECT_FALSE(core_.close_requested());
  // A long save or paste holds the page: a second close (Alt+F4 pressed twice) waits for it.
  EXPECT_FALSE(core_.close_requested());
  EXPECT_FALSE(core_.close_requested());
  EXPECT_EQ(window_.scripts.size(), 1U);
  EXPECT_EQ(unasked_closes_, 0);

  // The page is free again and takes the request (it asks its question); the next one asks it again.
  window_.page_runs_scripts();
  EXPECT_FALSE(core_.close_requested());
  EXPECT_EQ(window_.scripts.size(), 2U);
  EXPECT_EQ(unasked_closes_, 0);
}

TEST_F(window_core_test, a_page_silent_past_the_bound_counts_as_gone_and_the_hook_runs_before_the_close) {
  listen("close-requested");
  EXPECT_FALSE(core_.close_requested());
  ASSERT_EQ(window_.timers.size(), 1U);
  EXPECT_GE(window_.timers[0].first, std::chrono::seconds(5));
  window_.timer_ends(0);
  EXPECT_EQ(unasked_closes_, 0);
  EXPECT_TRUE(core_.close_requested());
  EXPECT_EQ(unasked_closes_, 1);
}

TEST_F(window_core_test, the_bound_of_a_request_the_page_took_does_not_count_against_the_next) {
  listen("close-requested");
  EXPECT_FALSE(core_.close_requested());
  window_.page_runs_scripts();
  EXPECT_FALSE(core_.close_requested());
  window_.timer_ends(0);
  EXPECT_FALSE(core_.close_requested());
  EXPECT_EQ(unasked_closes_, 0);
  window_.timer_ends(1);
  EXPECT_TRUE(core_.close_requested());
  EXPECT_EQ(unasked_closes_, 1);
}

TEST_F(window_core_test, a_page_whose_process_ended_is_not_waited_for_and_the_hook_runs_first) {
  listen("close-requested");
  EXPECT_FALSE(core_.close_requested());
  core_.page_reloaded();
  EXPECT_TRUE(core_.close_requested());
  EXPECT_EQ(unasked_closes_, 1);

  // The page loaded again listens: it is asked, and an old timer changes nothing.
  listen("close-requested");
  window_.timer_ends(0);
  EXPECT_FALSE(core_.close_requested());
  EXPECT_FALSE(core_.close_requested());
  EXPECT_EQ(unasked_closes_, 1);
}

TEST_F(window_core_test, every_listener_counts_until_it_leaves) {
  listen("close-requested");
  listen("close-requested");
  EXPECT_TRUE(call("shell:event.unlisten", {{"event", "close-requested"}}).taken);
  EXPECT_FALSE(core_.close_requested());
  window_.page_runs_scripts();

  EXPECT_TRUE(call("shell:event.unlisten", {{"event", "close-requested"}}).taken);
  // More leaving than listening must not leave a debt for the next listener.
  EXPECT_TRUE(call("shell:event.unlisten", {{"event", "close-requested"}}).taken);
  EXPECT_TRUE(core_.close_requested());
  listen("close-requested");
  EXPECT_FALSE(core_.close_requested());
}

TEST_F(window_core_test, a_page_loaded_again_has_no_listeners_until_it_listens) {
  listen("close-requested");
  EXPECT_FALSE(core_.close_requested());
  core_.page_reloaded();
  EXPECT_TRUE(core_.close_requested());

  // The new page listens: it is asked, even though the old one never took its request.
  listen("close-requested");
  EXPECT_FALSE(core_.close_requested());
}

} // namespace
