#pragma once
// The application's commands run on a thread of their own, one at a time and in
// the order the page sent them, so that a long read or write never stops the
// window from answering. Their answers, and their arguments when they are let go,
// are handed back to the main thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/command.hpp"
#include "shell/main_thread.hpp"

namespace korvane::shell {

/// What a command job answers: nothing when no command of that name exists.
using command_outcome = std::optional<command_result>;

/// One serial queue of commands and the thread that runs them.
class command_queue {
public:
  using job_fn = std::function<command_outcome(const command_args&)>;
  using done_fn = std::function<void(command_outcome)>;

  explicit command_queue(main_thread& main);
  command_queue(const command_queue&) = delete;
  command_queue& operator=(const command_queue&) = delete;
  /// Finishes every queued command (a save is never cut short), keeping the main
  /// loop turning meanwhile, then ends the thread. Called on the main thread.
  ~command_queue();

  /// Queues `job` on `args`; `done` later receives its outcome on the main thread,
  /// where `args` is also let go. Jobs run one after another in the order queued;
  /// a job that throws answers the shell's text for an unforeseen failure.
  void post(std::shared_ptr<const command_args> args, job_fn job, done_fn done);

private:
  struct task {
    std::shared_ptr<const command_args> args;
    job_fn job;
    done_fn done;
  };

  void run();

  main_thread& main_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<task> queue_;
  bool stopping_ = false;
  bool busy_ = false;
  std::thread thread_;
};

} // namespace korvane::shell
