/*
 * Opens the running window to WebKit's automation. Enabling it allows automation on the web
 * context and waits for a session to start; that session is then told the product's name and
 * version, and is handed the existing view when it asks for one, so no second window is made.
 */
#include "shell/gtk/window_parts.hpp"

#include <cstdio>
#include <cstdlib>

#include "shell/automation_flag.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace korvane::shell::gtk {
namespace {

struct automation_state {
  WebKitWebView* view;
  std::string name;
  std::string version;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession* /*session*/, automation_state* state) {
  return state->view;
}

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session, automation_state* state) {
  const glib_ptr<WebKitApplicationInfo, webkit_application_info_unref> held(webkit_application_info_new());
  auto* info = held.get();
  webkit_application_info_set_name(info, state->name.c_str());
  int major = 0;
  int minor = 0;
  int micro = 0;
  // All three numbers must be read before a version is set: "1.4.2" gives 1, 4 and 2, while "1.4"
  // leaves the version unset.
  if (std::sscanf(state->version.c_str(), "%d.%d.%d", &major, &minor, &micro) == 3) {
    webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                        static_cast<guint64>(micro));
  }
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
}

} // namespace

bool automation_requested() {
  return automation_flag_on(std::getenv("KORVANE_AUTOMATION"));
}

void enable_automation(WebKitWebContext* web_context, WebKitWebView* view, const context& ctx) {
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  // Owned by this signal connection, whose destroy notify deletes it; the session's handler only
  // borrows it.
  auto* state = new automation_state{view, ctx.product_name, ctx.version};
  g_signal_connect_data(
      web_context, "automation-started", G_CALLBACK(on_automation_started), state,
      [](gpointer data, GClosure*) { delete static_cast<automation_state*>(data); }, G_CONNECT_DEFAULT);
}

} // namespace korvane::shell::gtk
