#include "files/text_encoding.hpp"

#include <array>

#include "files/text_conversion.hpp"
#include "files/utf8.hpp"

namespace korvane::files {

namespace {

// The page's names, in the order of `text_encoding`, which is the page's order.
constexpr std::array<std::string_view, 22> names{
    "UTF-8",        "UTF-8 BOM",    "UTF-16 LE",    "UTF-16 BE",  "UTF-32 LE",  "UTF-32 BE",
    "Shift_JIS",    "EUC-JP",       "ISO-2022-JP",  "GB18030",    "Big5",       "EUC-KR",
    "Windows-1250", "Windows-1251", "Windows-1252", "ISO-8859-1", "ISO-8859-2", "ISO-8859-5",
    "ISO-8859-7",   "ISO-8859-9",   "ISO-8859-15",  "KOI8-R",
};
static_assert(names.size() == static_cast<std::size_t>(text_encoding::koi8_r) + 1);

constexpr std::array encoding_order = [] {
  std::array<text_encoding, names.size()> order{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    order[i] = static_cast<text_encoding>(i);
  }
  return order;
}();

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16_le_mark = "\xFF\xFE";
constexpr std::string_view utf16_be_mark = "\xFE\xFF";
constexpr std::string_view utf32_le_mark{"\xFF\xFE\x00\x00", 4};
constexpr std::string_view utf32_be_mark{"\x00\x00\xFE\xFF", 4};

// The length of the UTF-8 sequence that `lead` starts (valid UTF-8 assumed).
constexpr std::size_t utf8_sequence_length(char lead) noexcept {
  const auto byte = static_cast<unsigned char>(lead);
  return byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

constexpr bool is_utf8(text_encoding encoding) noexcept {
  return encoding == text_encoding::utf8 || encoding == text_encoding::utf8_bom;
}

} // namespace

std::span<const text_encoding> all_text_encodings() noexcept {
  return encoding_order;
}

std::string_view encoding_name(text_encoding encoding) noexcept {
  return names[static_cast<std::size_t>(encoding)];
}

std::optional<text_encoding> encoding_named(std::string_view name) noexcept {
  for (const text_encoding encoding : encoding_order) {
    if (encoding_name(encoding) == name) {
      return is_utf8(encoding) || can_convert(encoding) ? std::optional(encoding) : std::nullopt;
    }
  }
  return std::nullopt;
}

std::string unknown_encoding_text(std::string_view name) {
  return "Unknown encoding: " + std::string(name);
}

std::string_view byte_order_mark(text_encoding encoding) noexcept {
  switch (encoding) {
  case text_encoding::utf8_bom: return utf8_mark;
  case text_encoding::utf16_le: return utf16_le_mark;
  case text_encoding::utf16_be: return utf16_be_mark;
  case text_encoding::utf32_le: return utf32_le_mark;
  case text_encoding::utf32_be: return utf32_be_mark;
  default: return {};
  }
}

std::optional<text_encoding> encoding_by_mark(std::string_view bytes) noexcept {
  // UTF-32 LE's mark begins with UTF-16 LE's, so it is tested first.
  for (const text_encoding encoding : {text_encoding::utf8_bom, text_encoding::utf32_le, text_encoding::utf32_be,
                                       text_encoding::utf16_le, text_encoding::utf16_be}) {
    if (bytes.starts_with(byte_order_mark(encoding))) {
      return encoding;
    }
  }
  return std::nullopt;
}

std::optional<std::string> decode_text(std::string bytes, text_encoding encoding) {
  const std::string_view mark = byte_order_mark(is_utf8(encoding) ? text_encoding::utf8_bom : encoding);
  const std::size_t skipped = !mark.empty() && bytes.starts_with(mark) ? mark.size() : 0;
  if (!is_utf8(encoding)) {
    auto text = convert_to_utf8(std::string_view(bytes).substr(skipped), encoding);
    // An ESC that starts no escape sequence ISO-2022-JP knows is passed on as a character, which
    // no ISO-2022-JP text holds and which could not be written back.
    if (text && encoding == text_encoding::iso_2022_jp && text->find('\x1b') != std::string::npos) {
      return std::nullopt;
    }
    return text;
  }
  if (!is_valid_utf8(std::string_view(bytes).substr(skipped))) {
    return std::nullopt;
  }
  bytes.erase(0, skipped);
  return bytes;
}

std::expected<std::string, unencodable_character> encode_text(std::string text, text_encoding encoding) {
  if (is_utf8(encoding)) {
    text.insert(0, byte_order_mark(encoding));
    return text;
  }
  // ISO-2022-JP switches character sets with ESC sequences: an ESC of the text, written as it
  // is, would read back as one of them and change the text after it.
  if (const auto escape = text.find('\x1b'); encoding == text_encoding::iso_2022_jp && escape != std::string::npos) {
    return std::unexpected(unencodable_character{.character = "\x1b", .position = position_in_text(text, escape)});
  }
  auto converted = convert_from_utf8(text, encoding);
  if (!converted) {
    const std::size_t offset = converted.error();
    return std::unexpected(unencodable_character{
        .character = std::string(text.substr(offset, utf8_sequence_length(text[offset]))),
        .position = position_in_text(text, offset),
    });
  }
  converted->insert(0, byte_order_mark(encoding));
  return std::move(*converted);
}

} // namespace korvane::files
