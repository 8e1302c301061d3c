#include "files/encoding_detection.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::files {

namespace {

using enum text_encoding;

// The encodings files are written in where a language is spoken, most used first.
// EUC-JP leads Japanese: its byte pairs are the stricter, so Shift_JIS text seldom
// passes for EUC-JP, while EUC-JP text passes for Shift_JIS as half-width katakana.
constexpr std::array japanese{euc_jp, shift_jis};
constexpr std::array chinese{gb18030, big5};
constexpr std::array korean{euc_kr};
constexpr std::array cyrillic{windows_1251, koi8_r, iso_8859_5};
constexpr std::array central_european{windows_1250, iso_8859_2};
constexpr std::array greek{iso_8859_7};
constexpr std::array turkish{iso_8859_9};

// Languages without an entry use only the general fallback, Windows-1252.
constexpr std::array<std::pair<std::string_view, std::span<const text_encoding>>, 19> language_encodings{{
    {"ja", japanese},         {"zh", chinese},          {"ko", korean},
    {"ru", cyrillic},         {"uk", cyrillic},         {"be", cyrillic},
    {"bg", cyrillic},         {"sr", cyrillic},         {"mk", cyrillic},
    {"cs", central_european}, {"sk", central_european}, {"pl", central_european},
    {"hu", central_european}, {"sl", central_european}, {"hr", central_european},
    {"bs", central_european}, {"ro", central_european}, {"el", greek},
    {"tr", turkish},
}};

// Traditional Chinese is written in Big5 rather than GB18030.
constexpr std::array traditional_chinese{big5, gb18030};

// The language part of a POSIX locale name: "ja" of "ja_JP.UTF-8".
std::string_view language_of(std::string_view locale) noexcept {
  return locale.substr(0, locale.find_first_of("_.@"));
}

} // namespace

std::vector<text_encoding> fallback_encodings(std::string_view locale) {
  std::vector<text_encoding> order;
  const std::string_view language = language_of(locale);
  if (language == "zh" && (locale.contains("_TW") || locale.contains("_HK") || locale.contains("_MO"))) {
    order.assign(traditional_chinese.begin(), traditional_chinese.end());
  } else if (const auto* entry =
                 std::ranges::find(language_encodings, language, &decltype(language_encodings)::value_type::first);
             entry != language_encodings.end()) {
    order.assign(entry->second.begin(), entry->second.end());
  }
  order.push_back(windows_1252);
  return order;
}

} // namespace korvane::files
