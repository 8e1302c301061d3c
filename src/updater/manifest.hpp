#pragma once
// The release manifest that the update feed serves, and the choice of the update
// it offers to a running version on this platform.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::updater {

/// Where one platform's package lies and its minisign signature.
struct platform_package {
  std::string url;
  std::string signature; ///< the .minisig file's text
};

/// A parsed release manifest.
struct release_manifest {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::map<std::string, platform_package, std::less<>> platforms;
};

/// An update that is newer than the running version, with this platform's package.
struct available_update {
  std::string version;
  std::string current_version;
  std::string notes;
  std::string pub_date;
  platform_package package;
};

/// The key under which this build's package is listed, such as "linux-x86_64".
[[nodiscard]] std::string_view platform_key();

/// Reads the manifest's JSON text; fails on malformed JSON, a missing or wrongly
/// typed field, a version that is not semantic, or a signature that is neither
/// the .minisig text nor its base64.
[[nodiscard]] std::expected<release_manifest, std::string> parse_manifest(std::string_view json_text);

/// Answers the update the manifest offers to `running_version` on `platform`: none
/// when the manifest's version is not newer, an error when it is newer but lists
/// no package for the platform.
[[nodiscard]] std::expected<std::optional<available_update>, std::string>
select_update(const release_manifest& manifest, std::string_view running_version, std::string_view platform);

} // namespace korvane::updater
