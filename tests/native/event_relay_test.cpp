// Events from the commands to the page: sent from any thread, delivered on the
// window's main thread in order, dropped when no window is connected.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/event_relay.hpp"

namespace {

using korvane::shell::event_relay;
using nlohmann::json;

/// The tasks posted to a main thread, run when the test says.
class posted_tasks {
public:
  event_relay::post_fn poster() {
    return [this](std::function<void()> task) {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    };
  }

  /// Runs every task posted so far, on the test's thread.
  void run_all() {
    std::deque<std::function<void()>> due;
    {
      const std::lock_guard lock(mutex_);
      due.swap(tasks_);
    }
    for (auto& task : due) {
      task();
    }
  }

private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

struct delivered {
  std::string event;
  json payload;
  std::thread::id thread;
  friend bool operator==(const delivered&, const delivered&) = default;
};

class relay_test : public testing::Test {
protected:
  void connect() {
    relay_.connect(main_.poster(), [this](std::string_view event, const json& payload) {
      page_.push_back({std::string(event), payload, std::this_thread::get_id()});
    });
  }

  event_relay relay_;
  posted_tasks main_;
  std::vector<delivered> page_;
};

TEST_F(relay_test, delivers_events_from_other_threads_on_the_main_thread_in_order) {
  connect();
  std::thread([this] {
    relay_.send("first", json{{"n", 1}});
    relay_.send("second", json{{"n", 2}});
  }).join();
  EXPECT_TRUE(page_.empty()) << "nothing reaches the page before the main thread runs";

  main_.run_all();
  const auto here = std::this_thread::get_id();
  EXPECT_EQ(page_, (std::vector<delivered>{{"first", json{{"n", 1}}, here}, {"second", json{{"n", 2}}, here}}));
}

TEST_F(relay_test, drops_events_without_a_window) {
  relay_.send("before", json::object());
  connect();
  relay_.send("queued", json::object());
  relay_.disconnect();
  relay_.send("after", json::object());
  main_.run_all();
  EXPECT_TRUE(page_.empty());
}

TEST_F(relay_test, an_event_sent_to_one_window_never_reaches_the_next) {
  connect();
  relay_.send("for the old page", json::object());
  connect();
  relay_.send("for the new page", json::object());
  main_.run_all();
  ASSERT_EQ(page_.size(), 1U);
  EXPECT_EQ(page_[0].event, "for the new page");
}

} // namespace
