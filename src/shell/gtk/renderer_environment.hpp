#pragma once
// WebKit's DMA-BUF renderer costs about 200 ms at start on machines without a GPU,
// so our web process runs without it, the render node is named up front so the
// UI process does not look for one, and GTK does not probe OpenGL in the UI
// process, which never draws with it. The switches are environment variables, which
// every child would inherit: the browser a link opens and the program started
// again after an update get the environment the user gave us instead.

#include <gio/gio.h>

namespace korvane::shell::gtk {

/// Turns the DMA-BUF renderer off for our web processes, names the render node and
/// keeps GTK from probing OpenGL, unless the user set WEBKIT_DISABLE_DMABUF_RENDERER,
/// WEBKIT_WEB_RENDER_DEVICE_FILE or GDK_GL themselves (each is left as they set it).
/// Call before GTK opens the display.
void set_renderer_switches_for_our_processes();

/// Our environment as the user gave it, for a program we start (g_strfreev it).
[[nodiscard]] gchar** environment_for_other_programs();

/// A launch context that starts programs with the user's environment.
[[nodiscard]] GAppLaunchContext* launch_context_for_other_programs();

} // namespace korvane::shell::gtk
