#pragma once
// minisign public keys and signatures: Ed25519 over the file (legacy "Ed") or over
// its BLAKE2b-512 hash (prehashed "ED"), plus the signed trusted comment.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace korvane::updater {

/// A minisign public key: its 8-byte id and the 32-byte Ed25519 key.
struct public_key {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

/// Reads a public key file's text (an untrusted comment line, then the key line).
[[nodiscard]] std::expected<public_key, std::string> parse_public_key(std::string_view file_text);

/// Reads a public key given as base64 of the whole key file, as the build setting holds it.
[[nodiscard]] std::expected<public_key, std::string> parse_public_key_base64(std::string_view base64);

/// Checks `signature_text` (the four lines of a .minisig file) over `data` and
/// answers its trusted comment, which is only worth reading once this succeeded.
[[nodiscard]] std::expected<std::string, std::string> verify(std::span<const std::uint8_t> data,
                                                             std::string_view signature_text, const public_key& key);

} // namespace korvane::updater
