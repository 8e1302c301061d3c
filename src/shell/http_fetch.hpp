#pragma once
// Fetching a body over HTTP as the neutral shell asks for it: bounded in size, in
// time and in redirects, so that a hostile or broken server can neither fill
// memory, nor hold a call open for ever, nor lead the updater to an address its
// rule refuses. Each backend provides the fetcher.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace korvane::shell {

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

/// A backend's HTTP client.
class http_fetcher {
public:
  virtual ~http_fetcher() = default;
  /// GETs `url` and answers the body of a 2xx response. Every address, the first
  /// and each redirect target, must pass `allowed` before it is requested, within
  /// `limits`. `done` is called exactly once, on the main thread: at once when
  /// `url` itself is refused, otherwise later.
  virtual void fetch(const std::string& url, const fetch_limits& limits, address_rule allowed,
                     std::function<void(fetch_result)> done) = 0;
};

} // namespace korvane::shell
