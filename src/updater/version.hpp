#pragma once
// Semantic versions ("1.4.0", "2.0.0-rc.1+build.5") and their precedence.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::updater {

/// A parsed semantic version; build metadata is dropped because it never affects precedence.
struct semantic_version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease; ///< dot-separated identifiers after '-'
};

/// Reads "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]", with an optional leading 'v'.
[[nodiscard]] std::expected<semantic_version, std::string> parse_version(std::string_view text);

/// Orders two versions by semantic-version precedence: a pre-release comes before its release.
[[nodiscard]] std::strong_ordering compare_versions(const semantic_version& a, const semantic_version& b);

} // namespace korvane::updater
