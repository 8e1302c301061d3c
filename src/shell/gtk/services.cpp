/*
 * Maps a service kind to the factory that builds it, passing the host on unchanged.
 */
#include "shell/gtk/service_factories.hpp"

#include <utility>

namespace korvane::shell::gtk {

std::unique_ptr<service> make_service(service_kind kind, service_host& host) {
  switch (kind) {
  case service_kind::dialogs: return make_dialogs_service(host);
  case service_kind::link_opener: return make_link_opener_service(host);
  case service_kind::updater: return make_updater_service(host);
  case service_kind::process_control: return make_process_control_service(host);
  }
  // Getting here is undefined behaviour, so a new kind needs its own case above.
  std::unreachable();
}

} // namespace korvane::shell::gtk
