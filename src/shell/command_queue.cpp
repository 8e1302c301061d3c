#include "shell/command_queue.hpp"

namespace korvane::shell {
namespace {

/// A finished command on its way back to the main thread.
struct delivery {
  std::shared_ptr<const command_args> args;
  command_queue::done_fn done;
  command_outcome result;
};

} // namespace

command_queue::command_queue(main_thread& main) : main_(main), thread_([this] { run(); }) {}

command_queue::~command_queue() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // Queued commands may still need the main thread (to read their arguments):
  // keep its loop turning until the queue is empty.
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty() && !busy_) {
        break;
      }
    }
    main_.turn();
  }
  thread_.join();
}

void command_queue::post(std::shared_ptr<const command_args> args, job_fn job, done_fn done) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(task{std::move(args), std::move(job), std::move(done)});
  }
  wake_.notify_one();
}

void command_queue::run() {
  for (;;) {
    task next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {
        return;
      }
      next = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    command_outcome result;
    try {
      result = next.job(*next.args);
    } catch (...) {
      result = command_result(std::unexpected(unforeseen_failure_text(std::current_exception())));
    }
    // The answer goes back to the main thread, where the page's reply lives; the
    // arguments go with it, as the page's values may be let go only there.
    auto delivered = std::make_shared<delivery>(std::move(next.args), std::move(next.done), std::move(result));
    main_.post([delivered = std::move(delivered)] { delivered->done(std::move(delivered->result)); });
    {
      const std::lock_guard lock(mutex_);
      busy_ = false;
    }
    // The main thread may be waiting for the queue to empty.
    main_.wake();
  }
}

} // namespace korvane::shell
