/*
 * Parses version text into numbers and pre-release identifiers, then orders two parsed versions.
 * Parsing strips the text from its right end, build metadata first, then the pre-release, until
 * only the three numbers remain. Comparison goes the other way, from the numbers to the
 * identifiers, and relies on parsing having refused leading zeros.
 */
#include "updater/version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace korvane::updater {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// `text` is the single part to convert, while `whole` is the full version and serves only the
// error message.
std::expected<std::uint64_t, std::string> number(std::string_view text, std::string_view whole) {
  std::uint64_t value = 0;
  // Leading zeros are not allowed in a numeric part ("01" is not a version number).
  const bool leading_zero = text.size() > 1 && text.front() == '0';
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The error test also refuses overflow: 18446744073709551616, one more than 64 bits can hold, is
  // rejected instead of wrapping.
  if (!is_digits(text) || leading_zero || error != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected("\"" + std::string(whole) + "\" is not a semantic version");
  }
  return value;
}

// Empty parts are kept, so "1..2" gives "1", "" and "2", and empty text gives one empty part. The
// callers' checks refuse those, which is how stray dots are caught. The views point into the
// caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) {
      return parts;
    }
    text.remove_prefix(at + 1);
  }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  // Comparing digits as text needs no conversion, so identifiers too long for an integer still
  // order correctly: "9" is below "10" because it is shorter.
  if (a_numeric && b_numeric) {
    // Equal-length digit strings compare like numbers; a longer one is larger.
    if (a.size() != b.size()) {
      return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below one with letters or hyphens, so "1.0.0-1" comes before
  // "1.0.0-alpha".
  if (a_numeric != b_numeric) {
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.compare(b) <=> 0;
}

} // namespace

std::expected<semantic_version, std::string> parse_version(std::string_view text) {
  const std::string_view whole = text;
  const auto invalid = [&] { return std::unexpected("\"" + std::string(whole) + "\" is not a semantic version"); };
  if (text.starts_with('v')) {
    text.remove_prefix(1);
  }
  // Build metadata must go before the search for '-', as it may contain hyphens: "1.0.0+a-b" has
  // no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    for (const auto part : split(text.substr(plus + 1), '.')) {
      if (!is_identifier(part)) {
        return invalid();
      }
    }
    text = text.substr(0, plus);
  }
  semantic_version version;
  // Only the first hyphen separates; later ones belong to the identifiers, so "1.0.0-x-y" has the
  // single identifier "x-y".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto part : split(text.substr(dash + 1), '.')) {
      // The leading zero rule covers all-digit identifiers only: "01" is refused, "0a" is
      // accepted.
      if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part.front() == '0')) {
        return invalid();
      }
      version.prerelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) {
    return invalid();
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto value = number(core[i], whole);
    if (!value) {
      return std::unexpected(value.error());
    }
    *fields[i] = *value;
  }
  return version;
}

std::strong_ordering compare_versions(const semantic_version& a, const semantic_version& b) {
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) {
    return order;
  }
  // At least one list is empty here, so equal sizes mean that both are.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    // A release outranks every pre-release of the same numbers.
    return b.prerelease.size() == a.prerelease.size() ? std::strong_ordering::equal
           : a.prerelease.empty()                     ? std::strong_ordering::greater
                                                      : std::strong_ordering::less;
  }
  const auto common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_identifiers(a.prerelease[i], b.prerelease[i]); order != 0) {
      return order;
    }
  }
  // With all shared identifiers equal, the longer list ranks higher: "1.0.0-rc" comes before
  // "1.0.0-rc.1".
  return a.prerelease.size() <=> b.prerelease.size();
}

} // namespace korvane::updater
