#pragma once
// The command queue (shell/command_queue.hpp) on GLib's main loop: commands run
// on a thread of their own, and every argument they read from the page's
// JavaScript values is read on the main thread.

#include <functional>
#include <memory>

#include "shell/command.hpp"
#include "shell/command_queue.hpp"

namespace korvane::shell::gtk {

/// Runs `task` on GLib's default main context soon, where it is also let go; callable from any thread.
void post_to_main_loop(std::function<void()> task);

/// One serial queue of commands on GLib's default main context.
class command_worker {
public:
  /// What a job answers: nothing when no command of that name exists.
  using outcome = command_outcome;

  command_worker();
  command_worker(const command_worker&) = delete;
  command_worker& operator=(const command_worker&) = delete;
  /// Finishes every queued command (a save is never cut short), then ends the thread.
  ~command_worker();

  /// Queues `job`, which reads `args` through the main thread; `done` later
  /// receives its outcome on the main thread, where `args` is also let go. Jobs run
  /// one after another in the order they were queued.
  void post(std::shared_ptr<const command_args> args, command_queue::job_fn job, command_queue::done_fn done);

private:
  std::unique_ptr<main_thread> main_; // outlives the queue, which turns it while it drains
  command_queue queue_;
};

class jsc_command_args;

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
  [[nodiscard]] std::expected<std::string, std::string> editor_text(std::string_view key) const override;

private:
  template <typename Read> auto on_main_thread(Read read) const -> decltype(read());
  /// A text argument of the page: `string`, or `editor_text` when `editor`.
  [[nodiscard]] std::expected<std::string, std::string> page_text(const jsc_command_args& page_args,
                                                                  std::string_view key, bool editor) const;

  std::shared_ptr<const command_args> args_;
};

} // namespace korvane::shell::gtk
