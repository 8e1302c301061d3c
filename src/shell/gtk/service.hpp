#pragma once
// The GTK backend's view of a shell service: something that answers the shell
// calls it owns (names beginning "shell:") and may hook into the window and page.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/application.hpp"
#include "shell/command.hpp"

namespace korvane::shell::gtk {

/// Sends a call's answer back to the page; may be called later, but only once.
using reply_fn = std::function<void(command_result)>;

/// What a service may reach: the main window, its web view, the fixed context and
/// the page's event dispatcher.
struct service_host {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  const context* ctx = nullptr;
  /// Delivers an event to the page's dispatcher.
  std::function<void(std::string_view event, const nlohmann::json& payload)> emit;
  /// Called with the address of every link that asked for a new window; the
  /// navigation lock has already refused the navigation itself.
  std::function<void(const std::string& uri)>* new_window_request = nullptr;
};

/// One registered shell service.
class service {
public:
  virtual ~service() = default;
  /// Answers a shell call; returns false for a name that is not its own.
  virtual bool handle(std::string_view name, const command_args& args, const reply_fn& reply) = 0;
};

/// Creates the ready-made service of a kind, attached to the host.
[[nodiscard]] std::unique_ptr<service> make_service(service_kind kind, service_host& host);

} // namespace korvane::shell::gtk
