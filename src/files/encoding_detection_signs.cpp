#include "files/encoding_detection_signs.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace korvane::files {

bool has_iso_2022_jp_escapes(std::string_view bytes) noexcept {
  if (std::ranges::any_of(bytes, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; })) {
    return false;
  }
  constexpr std::array<std::string_view, 3> to_jis{"\x1B$@", "\x1B$B", "\x1B(J"};
  return std::ranges::any_of(to_jis, [bytes](std::string_view escape) { return bytes.contains(escape); });
}

std::optional<text_encoding> utf16_by_zero_bytes(std::string_view bytes) noexcept {
  if (bytes.empty() || bytes.size() % 2 != 0) {
    return std::nullopt;
  }
  std::size_t even_zeros = 0;
  std::size_t odd_zeros = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    even_zeros += bytes[at] == '\0' ? 1 : 0;
    odd_zeros += bytes[at + 1] == '\0' ? 1 : 0;
  }
  // Characters from U+0100 on may put a zero on the other side (U+4E00 is 00 4E in
  // LE), so one side needs only to outnumber the other clearly; the strict decoding
  // and `reads_as_text` then weed out binary data.
  constexpr std::size_t clear_lead = 4;
  if (odd_zeros > 0 && even_zeros * clear_lead <= odd_zeros) {
    return text_encoding::utf16_le;
  }
  if (even_zeros > 0 && odd_zeros * clear_lead <= even_zeros) {
    return text_encoding::utf16_be;
  }
  return std::nullopt;
}

bool reads_as_text(std::string_view text) noexcept {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto value = static_cast<unsigned char>(text[at]);
    const bool c0_control =
        value < 0x20 && value != '\t' && value != '\n' && value != '\r' && value != '\f' && value != 0x1B;
    // U+0080…U+009F are 0xC2 0x80…0x9F in UTF-8.
    const bool c1_control = value == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (c0_control || value == 0x7F || c1_control) {
      return false;
    }
  }
  return true;
}

} // namespace korvane::files
