#include "files/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace korvane::files {

namespace {

// The length of a sequence and the allowed range of its second byte, indexed by
// the lead byte. The narrowed second-byte ranges exclude overlong forms (E0, F0),
// surrogates (ED) and code points above U+10FFFF (F4).
struct lead_rule {
  std::uint8_t length;
  std::uint8_t second_low;
  std::uint8_t second_high;
};

constexpr lead_rule rule_for(unsigned char lead) noexcept {
  if (lead < 0x80) {
    return {1, 0, 0};
  }
  if (lead < 0xC2) {
    return {0, 0, 0};
  }
  if (lead < 0xE0) {
    return {2, 0x80, 0xBF};
  }
  if (lead == 0xE0) {
    return {3, 0xA0, 0xBF};
  }
  if (lead == 0xED) {
    return {3, 0x80, 0x9F};
  }
  if (lead < 0xF0) {
    return {3, 0x80, 0xBF};
  }
  if (lead == 0xF0) {
    return {4, 0x90, 0xBF};
  }
  if (lead < 0xF4) {
    return {4, 0x80, 0xBF};
  }
  if (lead == 0xF4) {
    return {4, 0x80, 0x8F};
  }
  return {0, 0, 0};
}

constexpr bool is_continuation(unsigned char byte) noexcept {
  return (byte & 0xC0) == 0x80;
}

// The number of bytes of a well-formed sequence at `at`, or the length of the
// maximal ill-formed subpart there as a negative number.
long sequence_at(const unsigned char* at, std::size_t left) noexcept {
  const lead_rule rule = rule_for(at[0]);
  if (rule.length == 1) {
    return 1;
  }
  if (rule.length == 0) {
    return -1;
  }
  if (left < 2 || at[1] < rule.second_low || at[1] > rule.second_high) {
    return -1;
  }
  for (std::size_t i = 2; i < rule.length; ++i) {
    if (i >= left || !is_continuation(at[i])) {
      return -static_cast<long>(i);
    }
  }
  return rule.length;
}

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

} // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // Most documents are mostly ASCII: skip it eight bytes at a time.
    while (left >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, sizeof word);
      if ((word & high_bits) != 0) {
        break;
      }
      at += 8;
      left -= 8;
    }
    if (left == 0) {
      break;
    }
    const long length = sequence_at(at, left);
    if (length < 0) {
      return false;
    }
    at += length;
    left -= static_cast<std::size_t>(length);
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const long length = sequence_at(at, left);
    const auto consumed = static_cast<std::size_t>(length < 0 ? -length : length);
    if (length < 0) {
      text.append(replacement);
    } else {
      text.append(reinterpret_cast<const char*>(at), consumed);
    }
    at += consumed;
    left -= consumed;
  }
  return text;
}

std::size_t count_scalar_values(std::string_view text) noexcept {
  std::size_t count = 0;
  for (const char byte : text) {
    if (!is_continuation(static_cast<unsigned char>(byte))) {
      ++count;
    }
  }
  return count;
}

namespace {

// The scalar value whose encoding starts at `start` (valid UTF-8 assumed).
char32_t scalar_at(std::string_view text, std::size_t start, std::size_t& length) noexcept {
  const auto lead = static_cast<unsigned char>(text[start]);
  length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = start + 1; i < start + length && i < text.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  }
  return value;
}

constexpr bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::string_view trim_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < text.size() && is_white_space(scalar_at(text, begin, length))) {
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    if (!is_white_space(scalar_at(text, start, length))) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

} // namespace korvane::files
