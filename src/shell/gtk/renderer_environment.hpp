#pragma once
// WebKit's DMA-BUF renderer costs about 200 ms at start on machines without a GPU,
// so our web process runs without it, and the render node is named up front so the
// UI process does not look for one. The switches are environment variables, which
// every child would inherit: the browser a link opens and the program started
// again after an update get the environment the user gave us instead.

#include <gio/gio.h>

namespace korvane::shell::gtk {

/// Turns the DMA-BUF renderer off for our web processes and names the render node,
/// unless the user set WEBKIT_DISABLE_DMABUF_RENDERER or WEBKIT_WEB_RENDER_DEVICE_FILE
/// themselves (each is left as they set it).
void disable_dmabuf_renderer_for_our_web_process();

/// Our environment as the user gave it, for a program we start (g_strfreev it).
[[nodiscard]] gchar** environment_for_other_programs();

/// A launch context that starts programs with the user's environment.
[[nodiscard]] GAppLaunchContext* launch_context_for_other_programs();

} // namespace korvane::shell::gtk
