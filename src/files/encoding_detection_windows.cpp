#include "files/encoding_detection.hpp"

namespace korvane::files {

// Windows has no detector here, and reads only the Unicode encodings: a file
// without a mark that is not UTF-8 is refused.
std::optional<text_encoding> guess_encoding(std::string_view /*bytes*/) {
  return std::nullopt;
}

std::string user_text_locale() {
  return {};
}

} // namespace korvane::files
