#pragma once
// The application's commands run on a thread of their own, one at a time and in
// the order the page sent them, so that a long read or write never stops the
// window from answering. Their answers, and every argument they read from the
// page's JavaScript values, are handled on the main thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/command.hpp"

namespace korvane::shell::gtk {

/// One serial queue of commands and the thread that runs them.
class command_worker {
public:
  /// What a job answers: nothing when no command of that name exists.
  using outcome = std::optional<command_result>;

  command_worker();
  command_worker(const command_worker&) = delete;
  command_worker& operator=(const command_worker&) = delete;
  /// Finishes every queued command (a save is never cut short), then ends the thread.
  ~command_worker();

  /// Queues `job`, which reads `args` through the main thread; `done` later
  /// receives its outcome on the main thread, where `args` is also let go. Jobs run
  /// one after another in the order they were queued.
  void post(std::shared_ptr<const command_args> args, std::function<outcome(const command_args&)> job,
            std::function<void(outcome)> done);

private:
  struct task {
    std::shared_ptr<const command_args> args;
    std::function<outcome(const command_args&)> job;
    std::function<void(outcome)> done;
  };

  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<task> queue_;
  bool stopping_ = false;
  bool busy_ = false;
  std::thread thread_;
};

/// Arguments read on the main thread whatever thread asks: JavaScriptCore values
/// may be touched only there. A read from another thread waits for the main loop.
class main_thread_args final : public command_args {
public:
  explicit main_thread_args(std::shared_ptr<const command_args> args);

  [[nodiscard]] std::string_view command() const override { return args_->command(); }
  [[nodiscard]] std::expected<std::string, std::string> string(std::string_view key) const override;
  [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view key) const override;
  [[nodiscard]] std::expected<std::int64_t, std::string> integer(std::string_view key) const override;
  [[nodiscard]] std::expected<nlohmann::json, std::string> object(std::string_view key) const override;
  [[nodiscard]] std::expected<nlohmann::json, std::string> array(std::string_view key) const override;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string>
  optional_string(std::string_view key) const override;

private:
  template <typename Read> auto on_main_thread(Read read) const -> decltype(read());

  std::shared_ptr<const command_args> args_;
};

} // namespace korvane::shell::gtk
