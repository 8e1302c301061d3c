#include <cstdio>
#include <cstdlib>
#include <memory>

#include "shell/gtk/window_parts.hpp"

namespace korvane::shell::gtk {
namespace {

/// How often the watch asks to run; a longer gap between two runs is time the
/// main thread spent on something else and could not answer the window.
constexpr guint tick_ms = 10;

/// Gaps this long are written down; shorter ones are ordinary scheduling.
constexpr gint64 reported_gap_us = 30'000;

struct watch {
  std::FILE* file;
  gint64 last_us;
};

gboolean on_tick(gpointer data) {
  auto* state = static_cast<watch*>(data);
  const gint64 now = g_get_monotonic_time();
  if (const gint64 gap = now - state->last_us; gap >= reported_gap_us) {
    std::fprintf(state->file, "%.1f\n", static_cast<double>(gap) / 1000.0);
    std::fflush(state->file);
  }
  state->last_us = now;
  return G_SOURCE_CONTINUE;
}

} // namespace

void install_main_loop_watch() {
  const char* path = std::getenv("KORVANE_MAIN_LOOP_GAPS");
  if (path == nullptr || *path == '\0') {
    return;
  }
  std::FILE* file = std::fopen(path, "ae");
  if (file == nullptr) {
    return;
  }
  // Lives as long as the process: the watch runs until the end.
  auto* state = new watch{file, g_get_monotonic_time()};
  g_timeout_add_full(G_PRIORITY_HIGH, tick_ms, on_tick, state, nullptr);
}

} // namespace korvane::shell::gtk
