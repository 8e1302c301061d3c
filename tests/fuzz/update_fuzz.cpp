// The update feed's manifest and the minisign signatures it carries: any text is read or
// refused, the offer is chosen without a crash, and no fuzzed signature ever verifies
// against the release key, whose private half is nowhere near this program.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_support.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"

using namespace korvane::updater;
using korvane::fuzzing::require;

namespace {

const public_key& release_key() {
  static const public_key key = [] {
    const auto parsed = parse_public_key_base64(KORVANE_UPDATE_PUBKEY);
    require(parsed.has_value(), "the release key reads");
    return *parsed;
  }();
  return key;
}

/// The package a fuzzed signature claims to sign.
constexpr std::string_view package = "the bytes of an update package";

void require_refused(std::string_view signature_text) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(package.data()), package.size());
  require(!verify(bytes, signature_text, release_key()).has_value(), "a fuzzed signature never verifies");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  require_refused(text);
  (void)parse_public_key(text);
  const auto manifest = parse_manifest(text);
  if (!manifest) {
    return 0;
  }
  for (const auto& [platform, offered] : manifest->platforms) {
    require_refused(offered.signature);
    (void)select_update(*manifest, "0.1.0", platform);
  }
  (void)select_update(*manifest, manifest->version, platform_key());
  return 0;
}
