#include "shell/gtk/service.hpp"

namespace korvane::shell::gtk {
namespace {

/// A registered service that answers nothing yet.
class idle_service final : public service {
public:
  bool handle(std::string_view /*name*/, const command_args& /*args*/, const reply_fn& /*reply*/) override {
    return false;
  }
};

} // namespace

std::unique_ptr<service> make_service(service_kind /*kind*/, service_host& /*host*/) {
  return std::make_unique<idle_service>();
}

} // namespace korvane::shell::gtk
