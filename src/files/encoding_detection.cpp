#include "files/encoding_detection.hpp"

#include <algorithm>
#include <cstddef>

#include "files/encoding_detection_signs.hpp"
#include "files/text_conversion.hpp"
#include "files/utf8.hpp"

namespace korvane::files {

namespace {

// Below this many bytes outside ASCII the detector's guess rests on too little: six
// bytes of Shift_JIS or EUC-JP ("テスト") are as likely a few Latin letters to it.
constexpr std::size_t weak_guess_bytes = 16;

bool is_weak_guess_sample(std::string_view bytes) noexcept {
  return std::ranges::count_if(bytes, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }) <
         static_cast<std::ptrdiff_t>(weak_guess_bytes);
}

// `bytes`, which hold no byte-order mark, strictly decoded as `encoding`, which is
// not a UTF-8 one; nothing when this system has no conversion for it.
std::optional<detected_text> decoded_as(std::string_view bytes, text_encoding encoding) {
  if (!can_convert(encoding)) {
    return std::nullopt;
  }
  // Through the strict decoder itself, whose checks (a stray ESC in ISO-2022-JP) a
  // detected text must pass as a chosen one does: what is read must save back.
  auto text = decode_text(std::string(bytes), encoding);
  if (!text) {
    return std::nullopt;
  }
  return detected_text{.text = std::move(*text), .encoding = encoding};
}

// Bytes that are neither marked, nor ISO-2022-JP, UTF-16 or UTF-8, and hold no zero
// byte: the detector's guess and the locale's encodings, in the order the guess's
// strength gives them; the first that decodes to text without stray controls.
std::optional<detected_text> decode_guessed(std::string_view bytes, std::string_view locale) {
  const std::optional<text_encoding> guess = guess_encoding(bytes);
  std::vector<text_encoding> order = fallback_encodings(locale);
  if (guess) {
    const bool locale_leads = order.front() != text_encoding::windows_1252;
    const auto at = locale_leads && is_weak_guess_sample(bytes) ? order.end() - 1 : order.begin();
    order.insert(at, *guess);
  }
  for (const text_encoding encoding : order) {
    if (auto detected = decoded_as(bytes, encoding); detected && reads_as_text(detected->text)) {
      return detected;
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<detected_text> decode_detected(std::string bytes, std::string_view locale) {
  if (const auto marked = encoding_by_mark(bytes)) {
    auto text = decode_text(std::move(bytes), *marked);
    return text ? std::optional(detected_text{.text = std::move(*text), .encoding = *marked}) : std::nullopt;
  }
  if (has_iso_2022_jp_escapes(bytes)) {
    if (auto detected = decoded_as(bytes, text_encoding::iso_2022_jp)) {
      return detected;
    }
  }
  if (const auto utf16 = utf16_by_zero_bytes(bytes)) {
    if (auto detected = decoded_as(bytes, *utf16); detected && reads_as_text(detected->text)) {
      return detected;
    }
  }
  if (is_valid_utf8(bytes)) {
    return detected_text{.text = std::move(bytes), .encoding = text_encoding::utf8};
  }
  if (bytes.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return decode_guessed(bytes, locale);
}

} // namespace korvane::files
