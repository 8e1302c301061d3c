#pragma once
// Fetching the release manifest or a package with libsoup on the main loop,
// bounded in size, in time and in redirects: a hostile or broken server can
// neither fill memory, nor hold a call open for ever, nor lead the updater to an
// address its rule refuses.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <libsoup/soup.h>

namespace korvane::shell::gtk {

/// What one fetch may take.
struct fetch_limits {
  std::size_t max_bytes;              ///< a body longer than this is refused, announced or streamed
  std::chrono::milliseconds deadline; ///< for the whole call, every redirect hop included
  unsigned max_redirects;             ///< hops followed before the call fails
};

/// A manifest is a few hundred bytes of JSON; 1 MiB leaves room for long release
/// notes. 30 s is ample for that much even on a poor connection.
inline constexpr fetch_limits manifest_fetch_limits{std::size_t{1} << 20, std::chrono::seconds(30), 5};

/// The package is the whole executable, held in memory until its signature is
/// checked: about 1 MiB stripped, 20 MiB with debug information. 128 MiB leaves
/// room for six times the largest of these while a hostile feed cannot make the
/// editor hold more. Five minutes lets a 20 MiB package through at 70 kB/s and
/// still ends a server that trickles.
inline constexpr fetch_limits package_fetch_limits{std::size_t{128} << 20, std::chrono::minutes(5), 5};

/// Decides whether an address may be fetched; the updater's rule is
/// `updater::check_fetch_address`.
using address_rule = std::function<std::expected<void, std::string>(std::string_view url)>;

/// A fetched body, or the error text.
using fetch_result = std::expected<std::string, std::string>;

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
