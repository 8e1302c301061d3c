// Process control: restart (used after an update is installed) and exit.

#include <cstdlib>

#include <unistd.h>

#include "shell/gtk/renderer_environment.hpp"
#include "shell/gtk/service_factories.hpp"
#include "updater/install.hpp"

namespace korvane::shell::gtk {
namespace {

/// The page's answer travels to the web process on WebKit's own IPC thread; this
/// pause lets it leave before the process image is replaced or ended.
constexpr guint answer_flight_ms = 100;

gboolean exec_again(gpointer data) {
  auto* path = static_cast<std::string*>(data);
  char* argv[] = {path->data(), nullptr};
  gchar** environment = environment_for_other_programs();
  ::execve(path->c_str(), argv, environment);
  // execve returns only when it failed; the program goes on running as it was.
  g_warning("restart failed: %s", g_strerror(errno));
  g_strfreev(environment);
  delete path;
  return G_SOURCE_REMOVE;
}

gboolean exit_now(gpointer data) {
  std::exit(GPOINTER_TO_INT(data));
}

class process_control_service final : public service {
public:
  bool handle(std::string_view name, const command_args& args, const reply_fn& reply) override {
    if (name == "shell:process.restart") {
      restart(reply);
    } else if (name == "shell:process.exit") {
      exit(args, reply);
    } else {
      return false;
    }
    return true;
  }

private:
  /// Runs the executable that now lies at the program's path, which after an
  /// install is the new one (re-running /proc/self/exe would start the old file).
  static void restart(const reply_fn& reply) {
    auto path = updater::running_executable();
    if (!path) {
      reply(std::unexpected(path.error()));
      return;
    }
    if (::access(path->c_str(), X_OK) != 0) {
      reply(std::unexpected("the program at " + path->string() + " cannot be run: " + g_strerror(errno)));
      return;
    }
    reply(nullptr);
    g_timeout_add(answer_flight_ms, exec_again, new std::string(path->string()));
  }

  static void exit(const command_args& args, const reply_fn& reply) {
    auto code = args.integer("code");
    if (!code) {
      reply(std::unexpected(code.error()));
      return;
    }
    if (*code < 0 || *code > 255) {
      reply(std::unexpected(argument_error(args.command(), "code", "expected a status from 0 to 255")));
      return;
    }
    reply(nullptr);
    g_timeout_add(answer_flight_ms, exit_now, GINT_TO_POINTER(static_cast<int>(*code)));
  }
};

} // namespace

std::unique_ptr<service> make_process_control_service(service_host& /*host*/) {
  return std::make_unique<process_control_service>();
}

} // namespace korvane::shell::gtk
