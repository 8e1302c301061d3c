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

/// GLib's default main context as the command queue's main thread.
class glib_main_thread final : public main_thread {
public:
  void post(std::function<void()> task) override { post_to_main_loop(std::move(task)); }

  void turn() override { g_main_context_iteration(g_main_context_default(), TRUE); }

  void wake() override { g_main_context_wakeup(g_main_context_default()); }
};

} // namespace

void post_to_main_loop(std::function<void()> task) {
  g_main_context_invoke_full(
      g_main_context_default(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

command_worker::command_worker() : main_(std::make_unique<glib_main_thread>()), queue_(*main_) {}

command_worker::~command_worker() = default;

void command_worker::post(std::shared_ptr<const command_args> args, command_queue::job_fn job,
                          command_queue::done_fn done) {
  // The job reads the page's values through the main thread; the reader goes back
  // there with the answer, and the values with it.
  queue_.post(std::make_shared<const main_thread_args>(std::move(args)), std::move(job), std::move(done));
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
  return page_text(*page_args, key, false);
}

std::expected<std::string, std::string> main_thread_args::editor_text(std::string_view key) const {
  const auto* page_args = dynamic_cast<const jsc_command_args*>(args_.get());
  if (page_args == nullptr) {
    return on_main_thread([&] { return args_->editor_text(key); });
  }
  return page_text(*page_args, key, true);
}

std::expected<std::string, std::string> main_thread_args::page_text(const jsc_command_args& page_args,
                                                                    std::string_view key, bool editor) const {
  // Only JavaScriptCore's conversion needs the main thread; checking and copying the
  // text (hundreds of megabytes for a big save) happen here and leave the window free.
  auto bytes = on_main_thread([&] { return page_args.string_bytes(key); });
  if (!bytes) {
    return std::unexpected(std::move(bytes.error()));
  }
  auto text = page_args.checked_text(key, *bytes);
  if (text || !editor) {
    return text;
  }
  // The editor's text held a lone surrogate: it is made well formed on the main thread.
  bytes = on_main_thread([&] { return page_args.string_bytes(key, true); });
  if (!bytes) {
    return std::unexpected(std::move(bytes.error()));
  }
  return page_args.checked_text(key, *bytes);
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
