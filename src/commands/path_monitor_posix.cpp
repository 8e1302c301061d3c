#include "commands/path_monitor.hpp"

#include <gio/gio.h>

namespace korvane::commands {

namespace {

/// How long a burst of changes must stay quiet before it is looked at, in milliseconds.
constexpr guint settle_ms = 100;

/// The monitor and its timer; touched only on the main loop's thread.
struct watching {
  GFileMonitor* monitor = nullptr;
  guint timer = 0;
  change_check check;
};

/// Runs `task` on GLib's default main context: at once when this thread may, else soon.
template <typename Task> void on_main_loop(Task task) {
  g_main_context_invoke_full(
      g_main_context_default(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
}

gboolean on_settled(gpointer data) {
  auto* state = static_cast<watching*>(data);
  state->timer = 0;
  if (!state->check()) {
    state->timer = g_timeout_add(settle_ms, on_settled, state);
  }
  return G_SOURCE_REMOVE;
}

void on_changed(GFileMonitor* /*monitor*/, GFile* /*file*/, GFile* /*other*/, GFileMonitorEvent /*event*/,
                gpointer data) {
  // A save by another program is several events (created, changed, attributes, done):
  // each one starts the wait again, so the burst is looked at once.
  auto* state = static_cast<watching*>(data);
  if (state->timer != 0) {
    g_source_remove(state->timer);
  }
  state->timer = g_timeout_add(settle_ms, on_settled, state);
}

void start(watching* state, const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  // Watching the path, not the open file, sees a replace by rename, as editors and git write.
  state->monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, nullptr);
  g_object_unref(file);
  if (state->monitor != nullptr) {
    g_signal_connect(state->monitor, "changed", G_CALLBACK(on_changed), state);
  }
}

void stop(watching* state) {
  if (state->timer != 0) {
    g_source_remove(state->timer);
  }
  if (state->monitor != nullptr) {
    g_file_monitor_cancel(state->monitor);
    g_signal_handlers_disconnect_by_data(state->monitor, state);
    g_object_unref(state->monitor);
  }
  delete state;
}

class gio_path_monitor final : public path_monitor {
public:
  gio_path_monitor(std::filesystem::path path, change_check check) : state_(new watching{}) {
    state_->check = std::move(check);
    on_main_loop([state = state_, path = std::move(path)] { start(state, path); });
  }
  gio_path_monitor(const gio_path_monitor&) = delete;
  gio_path_monitor& operator=(const gio_path_monitor&) = delete;
  ~gio_path_monitor() override {
    on_main_loop([state = state_] { stop(state); });
  }

private:
  watching* state_; // let go on the main loop's thread, after the start queued before it
};

} // namespace

std::unique_ptr<path_monitor> monitor_path(const std::filesystem::path& path, change_check check) {
  return std::make_unique<gio_path_monitor>(path, std::move(check));
}

} // namespace korvane::commands
