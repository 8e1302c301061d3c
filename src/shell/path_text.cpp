/*
 * Converts path bytes to valid UTF-8 text and back without loss. Both directions walk their input
 * with sequence_at, which accepts one strictly well-formed sequence or reports a length of 0.
 * Going out, whatever is not accepted becomes one escape character per byte; coming back, each
 * escape character becomes its byte again. Sequences that already spell an escape character are
 * escaped as well, so the two cases cannot be confused.
 */
#include "shell/path_text.hpp"

#include <cstdint>

namespace korvane::shell {
namespace {

constexpr char32_t escape_base = 0xEF00; // byte b travels as U+EF00 + b, b in 0x80…0xFF
constexpr char32_t first_escape = escape_base + 0x80;
constexpr char32_t last_escape = escape_base + 0xFF;

std::uint8_t byte_at(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint8_t>(bytes[index]);
}

/// The length of the well-formed UTF-8 sequence at `index` and its code point, or a
/// length of 0 when the bytes there are not one.
std::pair<std::size_t, char32_t> sequence_at(std::string_view bytes, std::size_t index) {
  const std::uint8_t lead = byte_at(bytes, index);
  if (lead < 0x80) {
    return {1, lead};
  }
  std::size_t length = 0;
  char32_t code = 0;
  char32_t smallest = 0;
  // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and leads
  // above 0xF4 pass U+10FFFF; all of them end in the last branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
    smallest = 0x10000;
  } else {
    return {0, 0};
  }
  // Must come before the loop, which reads the continuation bytes without a bounds check.
  if (index + length > bytes.size()) {
    return {0, 0};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte_at(bytes, index + i);
    if ((next & 0xC0U) != 0x80U) {
      return {0, 0};
    }
    code = (code << 6U) | (next & 0x3FU);
  }
  // Catches what the lead ranges let through: E0 80 80 decodes to 0, below 0x800; ED A0 80 is the
  // surrogate 0xD800; F4 90 80 80 is 0x110000.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {0, 0};
  }
  return {length, code};
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0U | (code >> 6U));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0U | (code >> 12U));
    out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (code >> 18U));
    out += static_cast<char>(0x80U | ((code >> 12U) & 0x3FU));
    out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (code & 0x3FU));
  }
}

bool is_escape(char32_t code) {
  return code >= first_escape && code <= last_escape;
}

} // namespace

std::string path_to_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t index = 0;
  while (index < bytes.size()) {
    const auto [length, code] = sequence_at(bytes, index);
    if (length != 0 && !is_escape(code)) {
      text.append(bytes.substr(index, length));
      index += length;
    } else {
      // Only one byte is consumed, even when a whole sequence was recognised. U+EF80 arrives as EE
      // BE 80 and leaves as U+EFEE, U+EFBE, U+EF80. The byte is at least 0x80 here, since ASCII
      // takes the branch above.
      append_utf8(text, escape_base + byte_at(bytes, index));
      ++index;
    }
  }
  return text;
}

std::string path_from_text(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t index = 0;
  while (index < text.size()) {
    const auto [length, code] = sequence_at(text, index);
    if (length == 0) {
      // Not reached for text from the page; kept byte for byte all the same.
      bytes += text[index];
      ++index;
    } else if (is_escape(code)) {
      bytes += static_cast<char>(code - escape_base);
      index += length;
    } else {
      bytes.append(text.substr(index, length));
      index += length;
    }
  }
  return bytes;
}

} // namespace korvane::shell
