#pragma once
// The constructors of the ready-made services; make_service picks one by kind.

#include <memory>

#include "shell/gtk/service.hpp"

namespace korvane::shell::gtk {

/// Question and message boxes, open and save dialogs; also takes over the page's alert and confirm.
[[nodiscard]] std::unique_ptr<service> make_dialogs_service(service_host& host);

/// Hands web and mail addresses to the system's default handler.
[[nodiscard]] std::unique_ptr<service> make_link_opener_service(service_host& host);

/// Checks the update feed, downloads, verifies and installs updates.
[[nodiscard]] std::unique_ptr<service> make_updater_service(service_host& host);

/// Restarts or ends the process.
[[nodiscard]] std::unique_ptr<service> make_process_control_service(service_host& host);

} // namespace korvane::shell::gtk
