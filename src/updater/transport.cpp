/*
 * Decides from an address's scheme and host whether it may be fetched. The host is cut out first,
 * and an address without one is refused before its scheme is considered. The loopback test matters
 * only for http, since https passes with any host that isn't empty.
 */
#include "updater/transport.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace korvane::updater {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

/// The host part of an absolute address, without brackets, user or port.
std::optional<std::string> host_of(std::string_view url) {
  const auto start = url.find("://");
  if (start == std::string_view::npos) {
    return std::nullopt;
  }
  auto authority = url.substr(start + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // Brackets are handled before the cut at ':' because an IPv6 address contains colons itself:
  // "[::1]:8080" yields "::1".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) {
      return std::nullopt;
    }
    return lower(authority.substr(1, close - 1));
  }
  return lower(authority.substr(0, authority.find(':')));
}

// Demands four decimal parts of 0 to 255, the first being 127, so "127.0.0.1.example.com" fails at
// "example" and "127.1" fails the count.
bool is_loopback_ipv4(std::string_view host) {
  int octets = 0;
  bool first_is_127 = false;
  while (true) {
    const auto dot = host.find('.');
    const auto part = host.substr(0, dot);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || part.size() > 3 || error != std::errc{} || end != part.data() + part.size() || value > 255) {
      return false;
    }
    if (octets == 0) {
      first_is_127 = value == 127;
    }
    ++octets;
    if (dot == std::string_view::npos) {
      break;
    }
    host.remove_prefix(dot + 1);
  }
  return octets == 4 && first_is_127;
}

// Compares exact text, relying on host_of to have lowered the case and removed the brackets.
bool is_loopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "0:0:0:0:0:0:0:1" || is_loopback_ipv4(host);
}

} // namespace

std::expected<void, std::string> check_fetch_address(std::string_view url) {
  const auto scheme_end = url.find("://");
  const auto host = host_of(url);
  if (scheme_end == std::string_view::npos || !host || host->empty()) {
    return std::unexpected("\"" + std::string(url) + "\" is not an address the updater can fetch");
  }
  const auto scheme = lower(url.substr(0, scheme_end));
  if (scheme == "https" || (scheme == "http" && is_loopback(*host))) {
    return {};
  }
  return std::unexpected("updates are fetched only over HTTPS, not from \"" + std::string(url) + "\"");
}

} // namespace korvane::updater
