/*
 * Reads the feed's JSON into a manifest and decides whether it holds something newer than the
 * running version. Parsing goes field by field and ends at the first problem, with a message that
 * names the field. Signatures are just unpacked to text here; checking them against a key is left
 * to the package verification. The selection works on the parsed manifest and touches neither JSON
 * nor network.
 */
#include "updater/manifest.hpp"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "updater/version.hpp"

namespace korvane::updater {
namespace {

// `where` is the path put before the key in messages, so "platforms.linux-x86_64." and "url" name
// the exact field. Null counts as missing. A missing optional field becomes an empty string, which
// callers cannot tell from one that was sent empty.
std::expected<std::string, std::string> string_field(const nlohmann::json& object, const char* key,
                                                     std::string_view where, bool required) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) {
      return std::unexpected("the release manifest has no `" + std::string(where) + key + "`");
    }
    return std::string();
  }
  if (!it->is_string()) {
    return std::unexpected("the release manifest's `" + std::string(where) + key + "` is not text");
  }
  return it->get<std::string>();
}

/// The manifest carries each signature as base64 of the .minisig file, which keeps
/// its four lines inside one JSON string; the plain text is accepted as well.
std::expected<std::string, std::string> signature_text(const std::string& field, const std::string& platform) {
  if (field.starts_with("untrusted comment:")) {
    return field;
  }
  // Never empty: libsodium takes no null buffer, which an empty vector may give.
  std::vector<unsigned char> decoded(std::max<std::size_t>(field.size(), 1));
  std::size_t length = 0;
  // Decoded bytes are fewer than their base64 characters, so the field's own size is room enough.
  // Line breaks and blanks are skipped; with no end pointer given, libsodium refuses trailing
  // characters it cannot decode. An empty field passes as empty text, which `verify` later refuses
  // for having too few lines.
  if (sodium_base642bin(decoded.data(), decoded.size(), field.data(), field.size(), " \r\n\t", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::unexpected("the release manifest's signature for " + platform + " is not base64");
  }
  return std::string(reinterpret_cast<const char*>(decoded.data()), length);
}

} // namespace

// Chosen when compiling, so it names the build and not the machine: a 32-bit x86 build on a 64-bit
// system still asks for "linux-i686".
std::string_view platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

std::expected<release_manifest, std::string> parse_manifest(std::string_view json_text) {
  const auto json = nlohmann::json::parse(json_text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return std::unexpected("the release manifest is not a JSON object");
  }
  release_manifest manifest;
  auto version = string_field(json, "version", "", true);
  if (!version) {
    return std::unexpected(version.error());
  }
  // The parse is just a check; the manifest keeps the version's text as it was written.
  if (auto parsed = parse_version(*version); !parsed) {
    return std::unexpected("the release manifest's version " + parsed.error());
  }
  manifest.version = *version;
  auto notes = string_field(json, "notes", "", false);
  auto date = string_field(json, "pub_date", "", false);
  if (!notes || !date) {
    return std::unexpected(!notes ? notes.error() : date.error());
  }
  manifest.notes = *notes;
  manifest.pub_date = *date;

  const auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) {
    return std::unexpected("the release manifest has no `platforms` object");
  }
  // Every entry is checked, not just this platform's, so one broken entry makes the whole manifest
  // fail.
  for (const auto& [name, entry] : platforms->items()) {
    const std::string where = "platforms." + name + ".";
    if (!entry.is_object()) {
      return std::unexpected("the release manifest's `platforms." + name + "` is not an object");
    }
    auto url = string_field(entry, "url", where, true);
    if (!url) {
      return std::unexpected(url.error());
    }
    auto signature = string_field(entry, "signature", where, true);
    if (!signature) {
      return std::unexpected(signature.error());
    }
    auto text = signature_text(*signature, name);
    if (!text) {
      return std::unexpected(text.error());
    }
    manifest.platforms.emplace(name, platform_package{*url, *text});
  }
  return manifest;
}

std::expected<std::optional<available_update>, std::string>
select_update(const release_manifest& manifest, std::string_view running_version, std::string_view platform) {
  const auto running = parse_version(running_version);
  const auto offered = parse_version(manifest.version);
  if (!running || !offered) {
    return std::unexpected(!running ? running.error() : offered.error());
  }
  // Equal counts as not newer: running 0.2.0 against an offered 0.2.0 or 0.1.9 gives an empty
  // optional. This comes before the package lookup, so a missing platform matters only for a newer
  // release.
  if (compare_versions(*offered, *running) != std::strong_ordering::greater) {
    return std::optional<available_update>{};
  }
  const auto package = manifest.platforms.find(platform);
  if (package == manifest.platforms.end()) {
    return std::unexpected("the release manifest has no package for " + std::string(platform));
  }
  // The strings and the package are copied, so the result may outlive the manifest.
  return available_update{manifest.version, std::string(running_version), manifest.notes, manifest.pub_date,
                          package->second};
}

} // namespace korvane::updater
