// Commands run on the worker one at a time, in the order they were sent; their
// arguments are read, and their answers delivered, on the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include <glib.h>

#include "shell/gtk/command_worker.hpp"

namespace {

using korvane::shell::command_args;
using korvane::shell::command_result;
using korvane::shell::json_command_args;
using korvane::shell::gtk::command_worker;

/// Arguments that note the thread every read happens on.
class thread_noting_args final : public command_args {
public:
  explicit thread_noting_args(std::vector<std::thread::id>& readers) : readers_(readers) {}
  [[nodiscard]] std::string_view command() const override { return "write_file"; }
  [[nodiscard]] std::expected<std::string, std::string> string(std::string_view key) const override {
    readers_.push_back(std::this_thread::get_id());
    return std::string(key);
  }
  [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view /*key*/) const override { return true; }
  [[nodiscard]] std::expected<std::int64_t, std::string> integer(std::string_view /*key*/) const override { return 0; }
  [[nodiscard]] std::expected<nlohmann::json, std::string> object(std::string_view /*key*/) const override {
    return nlohmann::json::object();
  }
  [[nodiscard]] std::expected<nlohmann::json, std::string> array(std::string_view /*key*/) const override {
    return nlohmann::json::array();
  }
  [[nodiscard]] std::expected<std::optional<std::string>, std::string>
  optional_string(std::string_view /*key*/) const override {
    return std::optional<std::string>{};
  }

private:
  std::vector<std::thread::id>& readers_;
};

TEST(command_worker, runs_commands_in_order_off_the_main_thread_and_answers_on_it) {
  GMainContext* main_context = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(main_context));
  const auto main_thread = std::this_thread::get_id();
  std::vector<std::thread::id> readers;
  std::vector<std::string> ran;
  std::vector<std::string> answered;
  std::vector<std::thread::id> runners;
  std::vector<std::thread::id> answerers;
  {
    command_worker worker;
    for (const char* name : {"first", "second", "third"}) {
      worker.post(
          std::make_shared<const thread_noting_args>(readers),
          [&, name](const command_args& args) -> command_worker::outcome {
            // The first command is the slowest: the later ones still wait for it.
            if (std::string_view(name) == "first") {
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            runners.push_back(std::this_thread::get_id());
            ran.push_back(name + std::string(":") + args.string("path").value());
            return command_result(nlohmann::json(name));
          },
          [&](command_worker::outcome result) {
            answerers.push_back(std::this_thread::get_id());
            answered.push_back(result.value().value().get<std::string>());
          });
    }
    while (answered.size() < 3) {
      g_main_context_iteration(main_context, TRUE);
    }
  }
  g_main_context_release(main_context);

  EXPECT_EQ(ran, (std::vector<std::string>{"first:path", "second:path", "third:path"}));
  EXPECT_EQ(answered, (std::vector<std::string>{"first", "second", "third"}));
  for (const auto id : runners) {
    EXPECT_NE(id, main_thread);
  }
  for (const auto id : readers) {
    EXPECT_EQ(id, main_thread);
  }
  for (const auto id : answerers) {
    EXPECT_EQ(id, main_thread);
  }
}

TEST(command_worker, a_command_that_throws_answers_a_plain_text) {
  GMainContext* main_context = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(main_context));
  std::optional<command_worker::outcome> answer;
  {
    command_worker worker;
    worker.post(
        std::make_shared<const json_command_args>("read_file", nlohmann::json::object()),
        [](const command_args& /*args*/) -> command_worker::outcome { throw std::bad_alloc(); },
        [&](command_worker::outcome result) { answer = std::move(result); });
    while (!answer) {
      g_main_context_iteration(main_context, TRUE);
    }
  }
  g_main_context_release(main_context);
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(answer->value(), command_result(std::unexpected(std::string("the command failed: not enough memory"))));
}

} // namespace
