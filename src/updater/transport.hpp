#pragma once
// Which addresses the updater may fetch from.

#include <expected>
#include <string>
#include <string_view>

namespace korvane::updater {

/// Accepts https addresses, and plain http only to a loopback host (127.0.0.0/8,
/// ::1, localhost), where nobody else can change the bytes in transit.
[[nodiscard]] std::expected<void, std::string> check_fetch_address(std::string_view url);

} // namespace korvane::updater
