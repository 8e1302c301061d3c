#pragma once
// The page → native half of the command bridge: the `korvane` script message
// handler. The page posts { cmd, args }; every post is answered with the command's
// value or rejected with its error text.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/command.hpp"
#include "shell/gtk/service.hpp"

namespace korvane::shell::gtk {

/// Routes one call to whoever answers it: returns false when nobody does. The
/// arguments are shared so that a call answered later may keep reading them.
using call_router =
    std::function<bool(std::string_view name, const std::shared_ptr<const command_args>& args, const reply_fn& reply)>;

/// True when the page at `address` may call: its address begins with one of
/// `trusted_prefixes` (our own origin followed by "/", or the development server's).
[[nodiscard]] bool page_is_trusted(const char* address, const std::vector<std::string>& trusted_prefixes);

/// Registers the handler on `content_manager`. Calls are answered only while the
/// view shows a page whose address begins with one of `trusted_prefixes`.
void install_bridge(WebKitUserContentManager* content_manager, WebKitWebView* view,
                    std::vector<std::string> trusted_prefixes, call_router router);

} // namespace korvane::shell::gtk
