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

  /// Whether no event comes while the main loop runs for `wait_ms`: long enough for the
  /// monitor to look at a burst after it settled, so that what it looked at and kept to
  /// itself can be told from what it has not looked at yet.
  bool quiet_for(guint wait_ms) {
    const std::size_t before = heard_.size();
    const guint timeout = g_timeout_add(
        wait_ms,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    g_main_loop_run(loop_);
    if (heard_.size() != before) {
      g_source_remove(timeout);
      return false;
    }
    return true;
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

/// The event for `kind` at `path`.
json disk_event(const fs::path& path, const char* kind) {
  return json{{"event", "document-changed-on-disk"}, {"payload", {{"path", path.string()}, {"kind", kind}}}};
}

TEST_F(document_monitor, one_change_is_told_once_and_a_file_moved_away_and_back_is_told_restored) {
  const fs::path path = root() / "watched.txt";
  const fs::path away = root() / "elsewhere" / "watched.txt";
  fs::create_directories(away.parent_path());
  put_file(path, "first\n");
  ASSERT_EQ(call("watch_document", json{{"path", path.string()}}), json(nullptr));

  std::ofstream(path, std::ios::app) << "appended by another program\n";
  EXPECT_EQ(next_event(), disk_event(path, "changed"));
  // A later change of its mode alone is no new change of the text: nothing is told,
  // however long after the monitor's settle time of 100 ms.
  fs::permissions(path, fs::perms::owner_read, fs::perm_options::remove);
  EXPECT_TRUE(quiet_for(500));
  fs::rename(path, away);
  EXPECT_EQ(next_event(), disk_event(path, "deleted"));

  // Back under its name: the file as it was when the page was told of the change.
  fs::rename(away, path);
  EXPECT_EQ(next_event(), disk_event(path, "changed"));

  // Moved away and back unchanged, after the page took the file as it is now.
  ASSERT_EQ(call("watch_document", json{{"path", path.string()}}), json(nullptr));
  fs::rename(path, away);
  EXPECT_EQ(next_event(), disk_event(path, "deleted"));
  fs::rename(away, path);
  EXPECT_EQ(next_event(), disk_event(path, "restored"));
}

TEST_F(document_monitor, a_change_made_between_the_read_and_the_watch_is_told_when_the_watch_begins) {
  const fs::path path = root() / "read.txt";
  put_file(path, "as read\n");
  ASSERT_TRUE(call("open_document", json{{"path", path.string()}}).has_value());
  std::ofstream(path, std::ios::app) << "appended before the watch began\n";
  ASSERT_EQ(call("watch_document", json{{"path", path.string()}}), json(nullptr));
  EXPECT_EQ(next_event(),
            (json{{"event", "document-changed-on-disk"}, {"payload", {{"path", path.string()}, {"kind", "changed"}}}}));
}

} // namespace
