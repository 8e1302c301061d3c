// The command queue against a main thread of the test's own: commands run one at
// a time, in order, away from the main thread; answers come back through it; the
// end of the queue finishes every command already sent.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "json_command_args.hpp"
#include "shell/command_queue.hpp"

namespace {

using korvane::shell::command_args;
using korvane::shell::command_outcome;
using korvane::shell::command_queue;
using korvane::shell::command_result;
using korvane::testing_support::json_command_args;
using nlohmann::json;

/// A main loop that the test turns itself, on the thread that made it.
class test_main_thread final : public korvane::shell::main_thread {
public:
  void post(std::function<void()> task) override {
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
  }

  void turn() override {
    std::function<void()> next;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !tasks_.empty() || woken_; });
      woken_ = false;
      if (tasks_.empty()) {
        return;
      }
      next = std::move(tasks_.front());
      tasks_.pop_front();
    }
    next();
  }

  void wake() override {
    {
      const std::lock_guard lock(mutex_);
      woken_ = true;
    }
    changed_.notify_all();
  }

  /// Turns until `done` holds.
  void turn_until(const std::function<bool()>& done) {
    while (!done()) {
      turn();
    }
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  bool woken_ = false;
};

std::shared_ptr<const command_args> args_of(const std::string& name) {
  return std::make_shared<const json_command_args>(name, json{{"name", name}});
}

TEST(command_queue, runs_commands_in_order_away_from_the_main_thread_and_answers_on_it) {
  test_main_thread main;
  const auto main_id = std::this_thread::get_id();
  std::vector<std::string> ran;
  std::vector<std::string> answered;
  std::vector<std::thread::id> runners;
  std::vector<std::thread::id> answerers;
  command_queue queue(main);
  for (const std::string name : {"first", "second", "third"}) {
    queue.post(
        args_of(name),
        [&](const command_args& args) -> command_outcome {
          runners.push_back(std::this_thread::get_id());
          ran.push_back(*args.string("name"));
          return command_result(json(*args.string("name")));
        },
        [&](command_outcome result) {
          answerers.push_back(std::this_thread::get_id());
          answered.push_back(result->value().get<std::string>());
        });
  }
  main.turn_until([&] { return answered.size() == 3; });

  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(answered, ran);
  for (const auto runner : runners) {
    EXPECT_NE(runner, main_id);
  }
  EXPECT_EQ(answerers, std::vector<std::thread::id>(3, main_id));
}

TEST(command_queue, a_command_that_throws_answers_a_plain_text) {
  test_main_thread main;
  std::optional<command_outcome> answer;
  command_queue queue(main);
  queue.post(
      args_of("write_file"), [](const command_args& /*args*/) -> command_outcome { throw std::runtime_error("inner"); },
      [&](command_outcome result) { answer = std::move(result); });
  main.turn_until([&] { return answer.has_value(); });
  ASSERT_TRUE(answer->has_value());
  ASSERT_FALSE(answer->value());
  EXPECT_EQ(answer->value().error(),
            korvane::shell::unforeseen_failure_text(std::make_exception_ptr(std::runtime_error("inner"))));
}

TEST(command_queue, its_end_finishes_every_command_already_sent) {
  test_main_thread main;
  std::vector<int> ran;
  std::mutex ran_mutex;
  {
    command_queue queue(main);
    for (int i = 0; i < 5; ++i) {
      queue.post(
          args_of("write_file"),
          [&, i](const command_args& /*args*/) -> command_outcome {
            const std::lock_guard lock(ran_mutex);
            ran.push_back(i);
            return command_result(nullptr);
          },
          [](command_outcome /*result*/) {});
    }
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(command_queue, a_command_may_wait_for_the_main_thread_while_the_queue_ends) {
  // A command that needs the main thread (as reading the page's values does) must
  // not hang the end of the queue, which keeps the main loop turning.
  test_main_thread main;
  bool read_on_main = false;
  {
    command_queue queue(main);
    queue.post(
        args_of("write_file"),
        [&](const command_args& /*args*/) -> command_outcome {
          std::promise<void> read;
          auto finished = read.get_future();
          main.post([&] {
            read_on_main = true;
            read.set_value();
          });
          finished.wait();
          return command_result(nullptr);
        },
        [](command_outcome /*result*/) {});
  }
  EXPECT_TRUE(read_on_main);
}

} // namespace
