#pragma once
// Installing a downloaded update package in place of the running executable.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "updater/minisign.hpp"

namespace korvane::updater {

/// Verifies `package` against `signature_text` with `key` and only then replaces
/// `target` (a symbolic link is followed to the real file): the bytes go to a
/// temporary file in the same folder that takes the target's permission bits, are
/// flushed, and the file is renamed over the target. On any failure the target is
/// left exactly as it was and no temporary file stays behind.
[[nodiscard]] std::expected<void, std::string> install_package(const std::filesystem::path& target,
                                                               std::span<const std::uint8_t> package,
                                                               std::string_view signature_text, const public_key& key);

/// The running executable's path, as the system reports it at the time of the call.
[[nodiscard]] std::expected<std::filesystem::path, std::string> running_executable();

} // namespace korvane::updater
