/*
 * Gathers settings in a builder and turns them into an application that forwards run to its
 * platform backend. The setters return the builder so that calls chain, and build hands what they
 * stored to make_backend_application, passing on its error text on failure.
 */
#include "shell/application.hpp"

#include "shell/backend.hpp"

namespace korvane::shell {

application::application(std::unique_ptr<backend_application> backend) : backend_(std::move(backend)) {}
// Defaulted here because the header only declares backend_application, and unique_ptr needs the
// complete type to delete it.
application::application(application&&) noexcept = default;
application& application::operator=(application&&) noexcept = default;
application::~application() = default;

int application::run() {
  return backend_->run();
}

builder& builder::service(service_kind kind) {
  services_.push_back(kind);
  return *this;
}

builder& builder::handler(command_handler handler) {
  handler_ = std::move(handler);
  return *this;
}

builder& builder::events(std::shared_ptr<event_relay> relay) {
  events_ = std::move(relay);
  return *this;
}

builder& builder::before_unasked_close(std::function<void()> hook) {
  before_unasked_close_ = std::move(hook);
  return *this;
}

std::expected<application, std::string> builder::build(const context& ctx) && {
  auto backend = make_backend_application(ctx, services_, handler_, events_, before_unasked_close_);
  if (!backend) {
    return std::unexpected(std::move(backend.error()));
  }
  return application(std::move(*backend));
}

} // namespace korvane::shell
