#include "app/other_windows.hpp"

#include <iostream>
#include <memory>

#include <glib.h>

#include "app/config.hpp"

namespace korvane::app {
namespace {

struct error_free {
  void operator()(GError* error) const { g_error_free(error); }
};
struct strv_free {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};

/// This process's own executable: still the program that runs here after an update
/// replaced the file it was started from.
constexpr const char* own_executable = "/proc/self/exe";

/// This process's environment without the address of a WebDriver's inspector: the
/// driver's session is this window's alone, and a second program that took the
/// address would connect to the driver as well.
std::unique_ptr<gchar*, strv_free> environment_for_other_windows() {
  return std::unique_ptr<gchar*, strv_free>(g_environ_unsetenv(g_get_environ(), "WEBKIT_INSPECTOR_SERVER"));
}

/// Starts this very program with `argument` as its one argument; a failure is told on
/// standard error with `what`, the rest of the message.
void start_other_window(gchar** environment, std::string argument, std::string_view what) {
  std::string executable(own_executable);
  std::string name(product_name);
  char* argv[] = {executable.data(), name.data(), argument.data(), nullptr};
  GError* raw_error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib leaves no child behind to wait for: the
  // new process is the child of one that ends at once.
  const bool started = g_spawn_async(nullptr, argv, environment, G_SPAWN_FILE_AND_ARGV_ZERO, nullptr, nullptr, nullptr,
                                     &raw_error) != FALSE;
  const std::unique_ptr<GError, error_free> error(raw_error);
  if (!started) {
    std::cerr << product_name << ": cannot open " << what << " in a window of its own: " << error->message << '\n';
  }
}

} // namespace

void open_in_other_windows(std::span<const std::string> files) {
  const auto environment = environment_for_other_windows();
  for (const auto& file : files) {
    start_other_window(environment.get(), file, file);
  }
}

void restore_one_after_another(std::span<const std::string> drafts) {
  if (drafts.empty()) {
    return;
  }
  std::string ids;
  for (const auto& id : drafts) {
    ids += (ids.empty() ? "" : ",") + id;
  }
  start_other_window(environment_for_other_windows().get(), "--restore-draft=" + ids, "the draft " + drafts.front());
}

} // namespace korvane::app
