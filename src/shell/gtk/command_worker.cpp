#include "shell/gtk/command_worker.hpp"

#include <future>

#include <glib.h>

#include "shell/gtk/jsc_command_args.hpp"

namespace korvane::shell::gtk {
namespace {

/// Runs `call` on the main loop's thread and waits for it there.
template <typename Call> auto run_on_main_thread(Call call) -> decltype(call()) {
  GMainContext* main_context = g_main_context_default();
  if (g_main_context_is_owner(main_context) != FALSE) {
    return call();
  }
  using result_type = decltype(call());
  struct pending {
    Call call;
    std::promise<result_type> result;
  };
  pending request{std::move(call), {}};
  auto answer = request.result.get_future();
  g_main_context_invoke(
      main_context,
      [](gpointer data) -> gboolean {
        auto* waiting = static_cast<pending*>(data);
        try {
          waiting->result.set_value(waiting->call());
        } catch (...) {
          waiting->result.set_exception(std::current_exception());
        }
        return G_SOURCE_REMOVE;
      },
      &request);
  return answer.get();
}

/// A finished command on its way back to the main thread.
struct delivery {
  std::shared_ptr<const command_args> args;
  std::function<void(command_worker::outcome)> done;
  command_worker::outcome result;
};

} // namespace

command_worker::command_worker() : thread_([this] { run(); }) {}

command_worker::~command_worker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // Queued commands may still read their arguments, which is done on this, the
  // main, thread: keep its loop turning until the queue is empty.
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty() && !busy_) {
        break;
      }
    }
    g_main_context_iteration(g_main_context_default(), TRUE);
  }
  thread_.join();
}

void command_worker::post(std::shared_ptr<const command_args> args, std::function<outcome(const command_args&)> job,
                          std::function<void(outcome)> done) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(task{std::move(args), std::move(job), std::move(done)});
  }
  wake_.notify_one();
}

void command_worker::run() {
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
    outcome result;
    try {
      const main_thread_args reader(next.args);
      result = next.job(reader);
    } catch (...) {
      result = command_result(std::unexpected(unforeseen_failure_text(std::current_exception())));
    }
    // The answer goes back to the main thread, where the page's reply lives; the
    // arguments go with it, as their JavaScript values may be let go only there.
    auto* delivered = new delivery{std::move(next.args), std::move(next.done), std::move(result)};
    g_main_context_invoke_full(
        g_main_context_default(), G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* answer = static_cast<delivery*>(data);
          answer->done(std::move(answer->result));
          return G_SOURCE_REMOVE;
        },
        delivered, [](gpointer data) { delete static_cast<delivery*>(data); });
    {
      const std::lock_guard lock(mutex_);
      busy_ = false;
    }
    // The main loop may be waiting for the queue to empty.
    g_main_context_wakeup(g_main_context_default());
  }
}

main_thread_args::main_thread_args(std::shared_ptr<const command_args> args) : args_(std::move(args)) {}

template <typename Read> auto main_thread_args::on_main_thread(Read read) const -> decltype(read()) {
  return run_on_main_thread(std::move(read));
}

std::expected<std::string, std::string> main_thread_args::string(std::string_view key) const {
  const auto* page_args = dynamic_cast<const jsc_command_args*>(args_.get());
  if (page_args == nullptr) {
    return on_main_thread([&] { return args_->string(key); });
  }
  // Only JavaScriptCore's conversion needs the main thread; checking and copying the
  // text (hundreds of megabytes for a big save) happen here and leave the window free.
  auto bytes = on_main_thread([&] { return page_args->string_bytes(key); });
  if (!bytes) {
    return std::unexpected(std::move(bytes.error()));
  }
  return page_args->checked_text(key, *bytes);
}

std::expected<bool, std::string> main_thread_args::boolean(std::string_view key) const {
  return on_main_thread([&] { return args_->boolean(key); });
}

std::expected<std::int64_t, std::string> main_thread_args::integer(std::string_view key) const {
  return on_main_thread([&] { return args_->integer(key); });
}

std::expected<nlohmann::json, std::string> main_thread_args::object(std::string_view key) const {
  return on_main_thread([&] { return args_->object(key); });
}

std::expected<nlohmann::json, std::string> main_thread_args::array(std::string_view key) const {
  return on_main_thread([&] { return args_->array(key); });
}

std::expected<std::optional<std::string>, std::string> main_thread_args::optional_string(std::string_view key) const {
  return on_main_thread([&] { return args_->optional_string(key); });
}

} // namespace korvane::shell::gtk
