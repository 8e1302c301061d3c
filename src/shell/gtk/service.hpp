#pragma once
// What the GTK backend's ready-made services may reach: the window, its web view
// and the page's events. The service interface itself is neutral (shell/service.hpp).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/application.hpp"
#include "shell/command.hpp"
#include "shell/service.hpp"

namespace korvane::shell::gtk {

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

/// Creates the ready-made service of a kind, attached to the host.
[[nodiscard]] std::unique_ptr<service> make_service(service_kind kind, service_host& host);

} // namespace korvane::shell::gtk
