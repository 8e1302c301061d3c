/*
 * Converts between UTF-8 and the two UTF-16 byte orders, going through a wide string in which each
 * wchar_t is one 16-bit unit. Decoding joins byte pairs into units and checks the surrogates
 * before making UTF-8; encoding splits each unit into two bytes. Byte order is the only difference
 * between the two encodings.
 */
#include "files/text_conversion.hpp"

#include "files/utf16_windows.hpp"

namespace korvane::files {

// Windows converts the UTF-16 encodings only; the others answer "Unknown encoding".

namespace {

constexpr bool is_high_surrogate(wchar_t unit) noexcept {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool is_low_surrogate(wchar_t unit) noexcept {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// True when every surrogate of `units` is half of a pair.
bool surrogates_paired(std::wstring_view units) noexcept {
  for (std::size_t at = 0; at < units.size(); ++at) {
    if (is_high_surrogate(units[at]) && at + 1 < units.size() && is_low_surrogate(units[at + 1])) {
      // Steps over the low half too, which would otherwise be taken for a lone one.
      ++at;
    } else if (is_high_surrogate(units[at]) || is_low_surrogate(units[at])) {
      return false;
    }
  }
  return true;
}

} // namespace

bool can_convert(text_encoding encoding) noexcept {
  return encoding == text_encoding::utf16_le || encoding == text_encoding::utf16_be;
}

std::optional<std::string> convert_to_utf8(std::string_view bytes, text_encoding encoding) {
  // An odd size means the last unit is cut short.
  if (!can_convert(encoding) || bytes.size() % 2 != 0) {
    return std::nullopt;
  }
  const bool big_endian = encoding == text_encoding::utf16_be;
  std::wstring units(bytes.size() / 2, L'\0');
  for (std::size_t at = 0; at < units.size(); ++at) {
    const auto first = static_cast<unsigned char>(bytes[2 * at]);
    const auto second = static_cast<unsigned char>(bytes[2 * at + 1]);
    // The bytes 3D D8 give 0xD83D in little-endian order and 0x3DD8 in big-endian order.
    units[at] = static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  // A lone surrogate is no character and has no valid UTF-8 form, so the whole text is refused.
  if (!surrogates_paired(units)) {
    return std::nullopt;
  }
  return utf16_to_utf8(units);
}

// Does not return an error offset, since UTF-16 can hold every character of valid UTF-8. An
// encoding other than `utf16_be` is written as little-endian, so callers ask `can_convert` first.
std::expected<std::string, std::size_t> convert_from_utf8(std::string_view text, text_encoding encoding) {
  const bool big_endian = encoding == text_encoding::utf16_be;
  const std::wstring units = utf8_to_utf16(text);
  std::string bytes(units.size() * 2, '\0');
  for (std::size_t at = 0; at < units.size(); ++at) {
    const auto unit = static_cast<unsigned>(units[at]);
    // The high byte comes first only in big-endian order: 0x20AC becomes 20 AC there and AC 20 in
    // little-endian.
    bytes[2 * at + (big_endian ? 0 : 1)] = static_cast<char>(unit >> 8);
    bytes[2 * at + (big_endian ? 1 : 0)] = static_cast<char>(unit & 0xFF);
  }
  return bytes;
}

} // namespace korvane::files
