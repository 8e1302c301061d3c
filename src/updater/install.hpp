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

/// The release an update package must be: the product, the version the manifest
/// offered and the platform of this build.
struct release_identity {
  std::string_view product;
  std::string_view version;
  std::string_view platform;
};

/// The trusted comment a release's signature must carry: product, version and
/// platform, each separated by one space ("korvane 0.2.0 linux-x86_64").
[[nodiscard]] std::string release_comment(const release_identity& release);

/// Verifies `package` against `signature_text` with `key`, requires the signed
/// trusted comment to be exactly `release_comment(release)`, and only then replaces
/// `target` (a symbolic link is followed to the real file, which must be a regular
/// file): the bytes go to a temporary file in the same folder that takes the
/// target's permission bits, are flushed, and the file is renamed over the target.
/// On any failure the target is left exactly as it was and no temporary file stays
/// behind.
[[nodiscard]] std::expected<void, std::string> install_package(const std::filesystem::path& target,
                                                               std::span<const std::uint8_t> package,
                                                               std::string_view signature_text, const public_key& key,
                                                               const release_identity& release);

/// The running executable's path, as the system reports it at the time of the call.
[[nodiscard]] std::expected<std::filesystem::path, std::string> running_executable();

} // namespace korvane::updater
