// The watched file changed by another program reaches the page as an event, through
// GLib's file monitor and the event relay, on a main loop of the test's own; the
// program's own saves are not told.
#include <gtest/gtest.h>

#include <glib.h>

#include <deque>
#include <optional>

#include "commands_test_support.hpp"
#include "shell/event_relay.hpp"
#include "shell/gtk/command_worker.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::app_identifier;
using korvane::testing_support::command_test;
using korvane::testing_support::json_command_args;
using korvane::testing_support::put_file;
using nlohmann::json;

class document_monitor : public command_test {
protected:
  void SetUp() override {
    command_test::SetUp();
    relay_.connect(korvane::shell::gtk::post_to_main_loop, [this](std::string_view event, const json& payload) {
      heard_.push_back(json{{"event", event}, {"payload", payload}});
      g_main_loop_quit(loop_);
    });
  }

  void TearDown() override {
    relay_.disconnect();
    g_main_loop_unref(loop_);
    command_test::TearDown();
  }

  korvane::shell::command_result call(std::string_view name, json args) {
    const json_command_args decoded{std::string(name), std::move(args)};
    auto answer = handler_(name, decoded);
    if (!answer) {
      ADD_FAILURE() << name << " was not handled";
      return std::unexpected(std::string("not handled"));
    }
    return std::move(*answer);
  }

  /// The next event the page hears, waiting for it at most ten seconds.
  std::optional<json> next_event() {
    if (heard_.empty()) {
      constexpr guint bound_ms = 10'000;
      const guint timeout = g_timeout_add(
          bound_ms,
          [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_CONTINUE;
          },
          loop_);
      g_main_loop_run(loop_);
      g_source_remove(timeout);
    }
    if (heard_.empty()) {
      return std::nullopt;
    }
    auto event = std::move(heard_.front());
    heard_.pop_front();
    return event;
  }

  GMainLoop* loop_ = g_main_loop_new(nullptr, FALSE);
  korvane::shell::event_relay relay_;
  std::deque<json> heard_;
  korvane::shell::command_handler handler_ = korvane::commands::command_handler(
      app_identifier, std::nullopt, nullptr,
      [this](std::string event, json payload) { relay_.send(std::move(event), std::move(payload)); });
};

TEST_F(document_monitor, tells_the_page_what_other_programs_did) {
  const fs::path path = root() / "watched.txt";
  put_file(path, "first\n");
  ASSERT_EQ(call("watch_document", json{{"path", path.string()}}), json(nullptr));

  std::ofstream(path, std::ios::app) << "appended by another program\n";
  EXPECT_EQ(next_event(),
            (json{{"event", "document-changed-on-disk"}, {"payload", {{"path", path.string()}, {"kind", "changed"}}}}));

  // Our own save (over their change, as the user chose) is not told; their removal is.
  ASSERT_EQ(call("replace_document", json{{"version", 1},
                                          {"text", "ours\n"},
                                          {"path", path.string()},
                                          {"encoding", "UTF-8"},
                                          {"lineEnding", "LF"},
                                          {"dirty", true}}),
            json(nullptr));
  ASSERT_EQ(call("save_document", json{{"path", path.string()},
                                       {"version", 1},
                                       {"encoding", "UTF-8"},
                                       {"lineEnding", "LF"},
                                       {"overwrite", true}}),
            json(nullptr));
  fs::remove(path);
  EXPECT_EQ(next_event(),
            (json{{"event", "document-changed-on-disk"}, {"payload", {{"path", path.string()}, {"kind", "deleted"}}}}));
}

} // namespace
