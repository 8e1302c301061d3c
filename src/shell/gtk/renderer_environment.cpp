#include "shell/gtk/renderer_environment.hpp"

namespace korvane::shell::gtk {
namespace {

constexpr const char* dmabuf_variable = "WEBKIT_DISABLE_DMABUF_RENDERER";

/// True once we set the variable ourselves; a value the user set is theirs to pass on.
bool variable_is_ours = false;

} // namespace

void disable_dmabuf_renderer_for_our_web_process() {
  if (g_getenv(dmabuf_variable) == nullptr) {
    g_setenv(dmabuf_variable, "1", FALSE);
    variable_is_ours = true;
  }
}

gchar** environment_for_other_programs() {
  gchar** environment = g_get_environ();
  return variable_is_ours ? g_environ_unsetenv(environment, dmabuf_variable) : environment;
}

GAppLaunchContext* launch_context_for_other_programs() {
  GAppLaunchContext* context = g_app_launch_context_new();
  if (variable_is_ours) {
    g_app_launch_context_unsetenv(context, dmabuf_variable);
  }
  return context;
}

} // namespace korvane::shell::gtk
