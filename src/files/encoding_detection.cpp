#include "files/encoding_detection.hpp"

#include "files/utf8.hpp"

namespace korvane::files {

std::optional<detected_text> decode_detected(std::string bytes) {
  std::optional<text_encoding> encoding = encoding_by_mark(bytes);
  if (!encoding && is_valid_utf8(bytes)) {
    return detected_text{.text = std::move(bytes), .encoding = text_encoding::utf8};
  }
  if (!encoding && bytes.find('\0') == std::string::npos) {
    encoding = guess_encoding(bytes);
  }
  if (!encoding) {
    return std::nullopt;
  }
  auto text = decode_text(std::move(bytes), *encoding);
  if (!text) {
    return std::nullopt;
  }
  return detected_text{.text = std::move(*text), .encoding = *encoding};
}

} // namespace korvane::files
