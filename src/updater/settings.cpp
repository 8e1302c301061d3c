/*
 * Decides whether the updater has a feed to use, whether its settings are usable, and which values
 * apply under test. An empty feed is the one switch that turns updates off, and both the check and
 * the choice of values ask updates_on for it. The check looks at the feed before the key and stops
 * at the first setting that fails.
 */
#include "updater/settings.hpp"

#include <string_view>

#include "updater/minisign.hpp"
#include "updater/transport.hpp"

namespace korvane::updater {
namespace {

bool starts_with_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() < scheme.size()) {
    return false;
  }
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = url[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) {
      return false;
    }
  }
  return true;
}

/// The address's path without query or fragment ("" when it has none).
std::string_view path_of(std::string_view url) {
  const auto authority = url.find("://");
  if (authority == std::string_view::npos) {
    return {};
  }
  const auto rest = url.substr(authority + 3);
  const auto path_start = rest.find_first_of("/?#");
  if (path_start == std::string_view::npos || rest[path_start] != '/') {
    return {};
  }
  const auto path = rest.substr(path_start);
  return path.substr(0, path.find_first_of("?#"));
}

/// An HTTPS address whose path names the release manifest.
bool is_manifest_address(std::string_view feed) {
  // check_fetch_address also admits plain http to loopback, so the scheme test is what narrows
  // this to HTTPS. The slash in the suffix makes it match a whole file name: "/notlatest.json"
  // fails.
  return check_fetch_address(feed) && starts_with_https(feed) && path_of(feed).ends_with("/latest.json");
}

std::string chosen(const std::string& built_in, const char* test_value, bool automation) {
  // The null test has to precede the dereference.
  return automation && test_value != nullptr && *test_value != '\0' ? std::string(test_value) : built_in;
}

} // namespace

bool updates_on(const update_settings& settings) {
  return !settings.feed.empty();
}

std::expected<void, std::string> check_update_settings(const update_settings& settings) {
  const auto& feed = settings.feed;
  if (updates_on(settings) && !is_manifest_address(feed)) {
    return std::unexpected("the update feed \"" + feed + "\" is not an HTTPS address ending in /latest.json");
  }
  if (auto key = parse_public_key_base64(settings.public_key); !key) {
    return std::unexpected("the update public key is unusable: " + key.error());
  }
  return {};
}

update_settings effective_update_settings(const update_settings& built_in, const char* test_feed,
                                          const char* test_public_key, bool automation) {
  if (!updates_on(built_in)) {
    return built_in;
  }
  // Feed and key are chosen separately, so a test feed given alone is paired with the built-in
  // key.
  return {chosen(built_in.feed, test_feed, automation), chosen(built_in.public_key, test_public_key, automation)};
}

} // namespace korvane::updater
