#pragma once
// Fetching the release manifest or a package with libsoup on the main loop,
// within the limits of shell/http_fetch.hpp.

#include <functional>
#include <string>

#include <libsoup/soup.h>

#include "shell/http_fetch.hpp"

namespace korvane::shell::gtk {

/// GETs `url` through `session` and answers the body of a 2xx response. Every
/// address, the first and each redirect target (resolved against the address that
/// answered it), must pass `allowed` before it is requested; redirects are followed
/// only that way and at most `limits.max_redirects` times. A body, or a
/// Content-Length, over `limits.max_bytes` ends the call as soon as it shows, and
/// the call fails once `limits.deadline` has passed. `done` is called exactly once:
/// at once when `url` itself is refused, otherwise later from the main loop.
void fetch_body(SoupSession* session, const std::string& url, const fetch_limits& limits, address_rule allowed,
                std::function<void(fetch_result)> done);

} // namespace korvane::shell::gtk
