#include "files/encoding_detection.hpp"

#include <strings.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

namespace korvane::files {

namespace {

// uchardet's names for the encodings of the list. UHC and GB2312 are read as their
// supersets' subsets: a file that uses what only the superset has fails to decode.
constexpr std::array<std::pair<const char*, text_encoding>, 22> detector_names{{
    {"UTF-8", text_encoding::utf8},
    {"SHIFT_JIS", text_encoding::shift_jis},
    {"CP932", text_encoding::shift_jis},
    {"EUC-JP", text_encoding::euc_jp},
    {"ISO-2022-JP", text_encoding::iso_2022_jp},
    {"GB18030", text_encoding::gb18030},
    {"GB2312", text_encoding::gb18030},
    {"BIG5", text_encoding::big5},
    {"EUC-KR", text_encoding::euc_kr},
    {"UHC", text_encoding::euc_kr},
    {"WINDOWS-1250", text_encoding::windows_1250},
    {"WINDOWS-1251", text_encoding::windows_1251},
    {"WINDOWS-1252", text_encoding::windows_1252},
    {"ISO-8859-1", text_encoding::iso_8859_1},
    {"ISO-8859-2", text_encoding::iso_8859_2},
    {"ISO-8859-5", text_encoding::iso_8859_5},
    {"ISO-8859-7", text_encoding::iso_8859_7},
    {"ISO-8859-9", text_encoding::iso_8859_9},
    {"ISO-8859-15", text_encoding::iso_8859_15},
    {"KOI8-R", text_encoding::koi8_r},
    {"CP1252", text_encoding::windows_1252},
    {"CP1251", text_encoding::windows_1251},
}};

using detector = std::unique_ptr<uchardet, decltype(&uchardet_delete)>;

// True when `bytes` hold a byte of 0x80 to 0x9F, which ISO-8859-1 gives to control
// characters that text does not use and Windows-1252 to letters and punctuation.
bool has_c1_byte(std::string_view bytes) noexcept {
  return std::ranges::any_of(bytes, [](char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x80 && value <= 0x9F;
  });
}

// How much of a file the detector reads. It reads about 10 MB a second, so a whole
// large file would take seconds; a quarter of a mebibyte of text is plenty to tell
// its encoding, and the whole file is then decoded strictly, so a wrong guess is
// refused rather than shown.
constexpr std::size_t sample_size = std::size_t{256} * 1024;

// The part of `bytes` the detector reads: from the start of the line that holds
// the first byte outside ASCII (a long ASCII start tells nothing), at most
// `sample_size` bytes, ending at a line end when there is one, so that no
// character is cut.
std::string_view guess_sample(std::string_view bytes) noexcept {
  const auto* first = std::ranges::find_if(bytes, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
  const std::size_t line_end = bytes.rfind('\n', static_cast<std::size_t>(first - bytes.data()));
  const std::size_t start = line_end == std::string_view::npos ? 0 : line_end + 1;
  std::string_view sample = bytes.substr(start, sample_size);
  if (sample.size() == sample_size) {
    if (const std::size_t last = sample.rfind('\n'); last != std::string_view::npos) {
      sample = sample.substr(0, last + 1);
    }
  }
  return sample;
}

} // namespace

std::optional<text_encoding> guess_encoding(std::string_view bytes) {
  const detector guesser(uchardet_new(), uchardet_delete);
  const std::string_view sample = guess_sample(bytes);
  if (!guesser || uchardet_handle_data(guesser.get(), sample.data(), sample.size()) != 0) {
    return std::nullopt;
  }
  uchardet_data_end(guesser.get());
  const char* name = uchardet_get_charset(guesser.get());
  const auto* known = std::ranges::find_if(
      detector_names, [name](const auto& entry) { return name != nullptr && ::strcasecmp(entry.first, name) == 0; });
  if (known == detector_names.end()) {
    return std::nullopt;
  }
  if (known->second == text_encoding::iso_8859_1 && has_c1_byte(bytes)) {
    return text_encoding::windows_1252;
  }
  return known->second;
}

std::string user_text_locale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

} // namespace korvane::files
