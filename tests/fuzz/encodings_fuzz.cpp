// Encoding detection and strict conversion: bytes are decoded by what they show or refused;
// a decoded text encodes back to the same bytes, and bytes decoded in a chosen encoding
// (the first input byte picks it) encode back to themselves when the decode succeeded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/encoding_detection.hpp"
#include "files/text_encoding.hpp"
#include "files/utf8.hpp"
#include "fuzz_support.hpp"

using namespace korvane::files;
using korvane::fuzzing::require;

namespace {

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

/// The bytes a decode came from, as an encode gives them back: the mark a decode drops (a
/// UTF-8 one for "UTF-8" too) is the encoding's own mark, which an encode always writes.
std::string as_encoded(std::string_view bytes, text_encoding encoding) {
  const auto mark = encoding == text_encoding::utf8 ? utf8_mark : byte_order_mark(encoding);
  if (bytes.starts_with(mark)) {
    bytes.remove_prefix(mark.size());
  }
  return std::string(byte_order_mark(encoding)) + std::string(bytes);
}

/// True when each text has one byte form in `encoding`. The East Asian encodings have more:
/// Shift_JIS and EUC-JP hold some characters twice (NEC's and IBM's rows), ISO-2022-JP may
/// switch character sets where another writer would not, so for them the text comes back,
/// not the bytes.
bool has_one_byte_form(text_encoding encoding) {
  using enum text_encoding;
  return encoding != shift_jis && encoding != euc_jp && encoding != iso_2022_jp && encoding != gb18030 &&
         encoding != big5 && encoding != euc_kr;
}

void require_round_trip(const std::string& bytes, const std::string& text, text_encoding encoding) {
  require(is_valid_utf8(text), "a decoded text is UTF-8");
  const auto encoded = encode_text(text, encoding);
  require(encoded.has_value(), "a decoded text encodes again");
  if (has_one_byte_form(encoding)) {
    require(*encoded == as_encoded(bytes, encoding), "a decoded text encodes back to its bytes");
  } else {
    require(decode_text(*encoded, encoding) == text, "a decoded text encodes back to the same text");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const auto encodings = all_text_encodings();
  const auto chosen = encodings[data[0] % encodings.size()];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The locale leads the fallback order: detection is checked under a Japanese one and a plain one.
  const std::string_view locale = (data[0] & 0x80) != 0 ? "ja_JP.UTF-8" : "C.UTF-8";
  if (const auto detected = decode_detected(bytes, locale)) {
    require_round_trip(bytes, detected->text, detected->encoding);
  }
  if (const auto decoded = decode_text(bytes, chosen)) {
    require_round_trip(bytes, *decoded, chosen);
  }
  // Any UTF-8 text is held or refused at its first character the encoding lacks.
  if (is_valid_utf8(bytes)) {
    if (const auto encoded = encode_text(bytes, chosen)) {
      const auto decoded = decode_text(*encoded, chosen);
      require(decoded.has_value(), "an encoded text decodes");
      const auto dropped_mark = chosen == text_encoding::utf8 && bytes.starts_with(utf8_mark) ? utf8_mark.size() : 0;
      // CP932's writer maps some characters it lacks to look-alikes that read back as others
      // (U+00AC as U+FFE2), so the East Asian encodings are held to decoding at all.
      require(!has_one_byte_form(chosen) || *decoded == bytes.substr(dropped_mark),
              "an encoded text decodes to itself");
    }
  }
  return 0;
}
