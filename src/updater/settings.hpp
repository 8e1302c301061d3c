#pragma once
// The updater's two build settings (feed address and public key): their check at
// start, and the test feed and key that replace them only under automation.

#include <expected>
#include <string>

namespace korvane::updater {

/// Where updates come from and which key signs them.
struct update_settings {
  std::string feed;       ///< address of the release manifest; empty: updates are off
  std::string public_key; ///< base64 of the minisign public key file
};

/// Whether this build looks for updates at all. A build for a package manager has
/// an empty feed: the package manager updates that copy, the program never does.
[[nodiscard]] bool updates_on(const update_settings& settings);

/// Checks settings built into the executable: the feed must be empty (updates off)
/// or an HTTPS address whose path ends in "/latest.json" (plain http is refused even
/// on loopback: a release build never fetches from this machine), and the key must
/// decode to a minisign public key either way. The error names the faulty setting.
[[nodiscard]] std::expected<void, std::string> check_update_settings(const update_settings& settings);

/// The settings the updater uses: `test_feed` and `test_public_key` (the values of
/// KORVANE_TEST_UPDATE_FEED and KORVANE_TEST_UPDATE_PUBKEY, null when unset) replace
/// the built-in ones only when `automation` is on and they are not empty, and never
/// in a build whose updates are off.
[[nodiscard]] update_settings effective_update_settings(const update_settings& built_in, const char* test_feed,
                                                        const char* test_public_key, bool automation);

} // namespace korvane::updater
