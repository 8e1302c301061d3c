#include "app/hot_exit.hpp"

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>

#include <glib-unix.h>

namespace korvane::app {

void end_at_once_on_signals(std::function<void()> keep_draft) {
  // Lives as long as the process: the signals can come at any time until it ends.
  static std::function<void()> on_signal;
  on_signal = std::move(keep_draft);
  const auto end = [](gpointer /*data*/) -> gboolean {
    on_signal();
    std::cout.flush();
    std::cerr.flush();
    // The window, its web process and the command worker are left as they are: a
    // save under way was going to a temporary file, and the draft is on the disk.
    ::_exit(0);
  };
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    g_unix_signal_add(signal, end, nullptr);
  }
}

} // namespace korvane::app
