#include "shell/gtk/renderer_environment.hpp"

#include <array>
#include <filesystem>
#include <string>

namespace korvane::shell::gtk {
namespace {

/// One of WebKit's renderer switches, and whether we set it ourselves; a value the
/// user set is theirs to pass on.
struct renderer_switch {
  const char* name;
  bool ours = false;
};

std::array<renderer_switch, 3> switches{{
    {"WEBKIT_DISABLE_DMABUF_RENDERER"},
    // WebKit's own, undocumented: with a render node named, the UI process does not
    // create an EGL display to find one, which takes about 170 ms and 13 MB at
    // start on a machine without a GPU. Unverified on a machine with a GPU; there
    // the first render node is named, which is the one WebKit would pick itself.
    {"WEBKIT_WEB_RENDER_DEVICE_FILE"},
    // GTK probes OpenGL when it opens the display, to pick visuals for GL drawing;
    // on a machine without a GPU that loads Mesa's software renderer and LLVM into
    // the UI process (25 MB PSS). Our web view never draws through GL in this
    // process (hardware acceleration is off), and the RGBA visual for the
    // translucent window is found without the probe.
    {"GDK_GL"},
}};

void set_unless_the_user_did(renderer_switch& variable, const std::string& value) {
  if (g_getenv(variable.name) == nullptr) {
    g_setenv(variable.name, value.c_str(), FALSE);
    variable.ours = true;
  }
}

/// The first render node of this machine, or the name the first would have when
/// there is none (without a GPU nothing is rendered on it either way).
std::string first_render_node() {
  constexpr const char* first = "/dev/dri/renderD128";
  std::error_code error;
  for (int minor = 128; minor < 192; ++minor) {
    const std::string node = "/dev/dri/renderD" + std::to_string(minor);
    if (std::filesystem::exists(node, error)) {
      return node;
    }
  }
  return first;
}

} // namespace

void set_renderer_switches_for_our_processes() {
  set_unless_the_user_did(switches[0], "1");
  set_unless_the_user_did(switches[1], first_render_node());
  set_unless_the_user_did(switches[2], "disable");
}

gchar** environment_for_other_programs() {
  gchar** environment = g_get_environ();
  for (const auto& variable : switches) {
    if (variable.ours) {
      environment = g_environ_unsetenv(environment, variable.name);
    }
  }
  return environment;
}

GAppLaunchContext* launch_context_for_other_programs() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& variable : switches) {
    if (variable.ours) {
      g_app_launch_context_unsetenv(context, variable.name);
    }
  }
  return context;
}

} // namespace korvane::shell::gtk
