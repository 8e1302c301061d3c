/*
 * Reads minisign keys and signatures and checks them with libsodium. Key and signature texts are
 * split into lines, decoded from base64 and measured before a fixed offset into them is read.
 * Verification then takes two steps with the same key: the first signature covers the data, the
 * second covers the first signature and the trusted comment. The comment is returned only when
 * both hold, so a caller may rely on its text.
 */
#include "updater/minisign.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <sodium.h>

namespace korvane::updater {
namespace {

constexpr std::string_view trusted_prefix = "trusted comment: ";

// No value means the text is not base64. Empty text gives an empty vector instead, which the
// callers' length checks turn away.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // libsodium takes no null buffer, which an empty vector's and an empty view's data may be.
  if (text.empty()) {
    return std::vector<std::uint8_t>{};
  }
  std::vector<std::uint8_t> out(text.size());
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n\t", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

/// Splits into lines, dropping a trailing CR from each.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The lines are views into `text` and must not outlive it. A final newline adds no empty line:
  // "a\nb\n" gives two, while "a\n\nb" gives three.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

// sodium_init answers 1 when it has already run, so calling this before each verification is fine;
// just a negative value is a failure.
bool init_sodium() {
  return sodium_init() >= 0;
}

} // namespace

std::expected<public_key, std::string> parse_public_key(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) {
    return std::unexpected("the public key is not a minisign key file");
  }
  const auto bytes = decode_base64(lines[1]);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key. The size is tested
  // first because the indexing after it is unchecked.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected("the public key line is not an Ed25519 minisign key");
  }
  public_key key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

std::expected<public_key, std::string> parse_public_key_base64(std::string_view base64) {
  // This is base64 of the whole key file, whose second line is base64 again, so the key gets
  // decoded twice.
  const auto file = decode_base64(base64);
  if (!file) {
    return std::unexpected("the public key is not base64");
  }
  return parse_public_key(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

std::expected<std::string, std::string> verify(std::span<const std::uint8_t> data, std::string_view signature_text,
                                               const public_key& key) {
  if (!init_sodium()) {
    return std::unexpected("the signature library could not start");
  }
  const auto lines = lines_of(signature_text);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(trusted_prefix)) {
    return std::unexpected("the signature is not a minisign signature");
  }
  const auto signature = decode_base64(lines[1]);
  const auto global_signature = decode_base64(lines[3]);
  // The 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature; the global
  // signature is a bare 64.
  if (!signature || signature->size() != 74 || !global_signature || global_signature->size() != 64) {
    return std::unexpected("the signature is malformed");
  }
  // The id only selects the message for a wrong key; it proves nothing, and the signature checks
  // below decide.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), signature->begin() + 2)) {
    return std::unexpected("the signature was made with another key");
  }
  // With "ED" the signature is over the BLAKE2b hash of the data, with "Ed" over the data itself.
  const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  const bool legacy = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!prehashed && !legacy) {
    return std::unexpected("the signature uses an unknown algorithm");
  }
  const std::uint8_t* sig = signature->data() + 10;
  int checked = 0;
  if (prehashed) {
    // The hash length is part of what was signed: a shorter output would be a different hash and
    // would not match.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    checked = crypto_sign_verify_detached(sig, hash.data(), hash.size(), key.key.data());
  } else {
    checked = crypto_sign_verify_detached(sig, data.data(), data.size(), key.key.data());
  }
  if (checked != 0) {
    return std::unexpected("the signature does not match the file");
  }
  const auto trusted = lines[2].substr(trusted_prefix.size());
  // The signed bytes are the 64 of the first signature followed by the comment without its prefix.
  // This ties the comment to this one signature, so a comment taken from another signature file
  // fails.
  std::vector<std::uint8_t> signed_comment(sig, sig + 64);
  signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global_signature->data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0) {
    return std::unexpected("the trusted comment's signature does not match");
  }
  return std::string(trusted);
}

} // namespace korvane::updater
