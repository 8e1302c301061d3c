#pragma once
// What a platform backend provides to the neutral application API.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/application.hpp"

namespace korvane::shell {

/// One platform's running application.
class backend_application {
public:
  virtual ~backend_application() = default;
  virtual int run() = 0;
};

/// Builds the platform's application; implemented once per backend. The window
/// connects `events`, when given, to its page; each window's core calls
/// `before_unasked_close` before a close its page was not asked about.
[[nodiscard]] std::expected<std::unique_ptr<backend_application>, std::string>
make_backend_application(const context& ctx, const std::vector<service_kind>& services, const command_handler& handler,
                         const std::shared_ptr<event_relay>& events, const std::function<void()>& before_unasked_close);

} // namespace korvane::shell
