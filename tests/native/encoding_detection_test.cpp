// Which encoding a file's bytes are read in when the user names none: the signs in
// the bytes first, then the detector, then the encodings of the user's locale.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "files/encoding_detection.hpp"

namespace {

using korvane::files::decode_detected;
using korvane::files::encoding_name;
using namespace std::string_literals;

constexpr const char* english = "C.UTF-8";
constexpr const char* japanese = "ja_JP.UTF-8";

struct detection_case {
  const char* name;
  std::string bytes;
  const char* locale;
  /// The encoding's name and the text read; a null encoding means refused.
  const char* encoding;
  std::string text;
};

void PrintTo(const detection_case& param, std::ostream* out) {
  *out << param.name;
}

class detection : public testing::TestWithParam<detection_case> {};

TEST_P(detection, reads_the_bytes_in_this_encoding) {
  const auto& sample = GetParam();
  const auto detected = decode_detected(sample.bytes, sample.locale);
  if (sample.encoding == nullptr) {
    EXPECT_FALSE(detected.has_value()) << encoding_name(detected->encoding) << ": " << detected->text;
    return;
  }
  ASSERT_TRUE(detected.has_value());
  EXPECT_EQ(encoding_name(detected->encoding), sample.encoding);
  EXPECT_EQ(detected->text, sample.text);
}

const std::string short_shift_jis = "\x83"
                                    "e\x83"
                                    "X\x83"
                                    "g"; // テスト
const std::string short_euc_jp = "\xA5\xC6\xA5\xB9\xA5\xC8";

INSTANTIATE_TEST_SUITE_P(
    files, detection,
    testing::Values(
        // Six bytes are too few for the detector; the locale decides.
        detection_case{"short_shift_jis_under_japanese", short_shift_jis, japanese, "Shift_JIS", "テスト"},
        detection_case{"short_shift_jis_under_english", short_shift_jis, english, "Windows-1252", "ƒeƒXƒg"},
        // The detector's guess from six bytes (Windows-1252) yields to the locale's own encodings.
        detection_case{"short_euc_jp_under_japanese", short_euc_jp, japanese, "EUC-JP", "テスト"},
        detection_case{"short_euc_jp_under_english", short_euc_jp, english, "Windows-1252", "¥Æ¥¹¥È"},
        detection_case{"euc_jp_sentence",
                       "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA4\xC7"
                       "\xA4\xB9\xA1\xA3\n",
                       english, "EUC-JP", "日本語のテキストです。\n"},
        detection_case{"iso_2022_jp", "\x1B$B$3$s$K$A$O\x1B(B\n", english, "ISO-2022-JP", "こんにちは\n"},
        // An escape that is not ISO-2022-JP's (a terminal's colour) leaves the text UTF-8.
        detection_case{"terminal_colours_stay_utf8", "\x1B[31mred\x1B[0m\n", english, "UTF-8", "\x1B[31mred\x1B[0m\n"},
        // ISO-2022-JP's escapes beside an ESC it does not know: not ISO-2022-JP, which could
        // not write that ESC back, but the 7-bit UTF-8 it also is (found by fuzzing).
        detection_case{"stray_escape_beside_iso_2022_jp",
                       "\x1B$B$3$s\x1B(B \x1B"
                       "B'$\n",
                       english, "UTF-8",
                       "\x1B$B$3$s\x1B(B \x1B"
                       "B'$\n"},
        detection_case{"utf16_le_without_mark",
                       "G\x00r\x00\xFC\x00\xDF\x00"
                       "e\x00,\x00 \x00\xE5"
                       "e,g\r\x00\n\x00"s,
                       english, "UTF-16 LE", "Grüße, 日本\r\n"},
        detection_case{"utf16_be_without_mark",
                       "\x00G\x00r\x00\xFC\x00\xDF\x00"
                       "e\x00,\x00 e\xE5g,\x00\r\x00\n"s,
                       english, "UTF-16 BE", "Grüße, 日本\r\n"},
        detection_case{"japanese_utf16_le_without_mark", "\xC6\x30\xB9\x30\xC8\x30\r\x00\n\x00"s, japanese, "UTF-16 LE",
                       "テスト\r\n"},
        detection_case{"ascii_stays_utf8", "plain text\n", japanese, "UTF-8", "plain text\n"},
        detection_case{"utf8_stays_utf8", "テスト", japanese, "UTF-8", "テスト"},
        // Zero bytes on both sides: no text.
        detection_case{"png_refused",
                       "\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x06\x00\x00\x00\x1F"
                       "\xF3\xFF"s,
                       japanese, nullptr, ""},
        // Zero bytes on one side that decode to control characters: no text either.
        detection_case{"zero_padded_counters_refused", "\x01\x00\x02\x00\x83\x00"s, english, nullptr, ""},
        // No zero byte, but control characters that no text holds.
        detection_case{"control_bytes_refused", "\x01\x02\x03\x83\x84\x05\x06"s, japanese, nullptr, ""}),
    [](const testing::TestParamInfo<detection_case>& param_info) { return std::string(param_info.param.name); });

TEST(fallback_encodings, lead_with_the_locales_own_and_end_in_windows_1252) {
  using enum korvane::files::text_encoding;
  using order = std::vector<korvane::files::text_encoding>;
  EXPECT_EQ(korvane::files::fallback_encodings("ja_JP.UTF-8"), (order{euc_jp, shift_jis, windows_1252}));
  EXPECT_EQ(korvane::files::fallback_encodings("ja"), (order{euc_jp, shift_jis, windows_1252}));
  EXPECT_EQ(korvane::files::fallback_encodings("zh_TW.UTF-8"), (order{big5, gb18030, windows_1252}));
  EXPECT_EQ(korvane::files::fallback_encodings("ru_RU.UTF-8@euro"),
            (order{windows_1251, koi8_r, iso_8859_5, windows_1252}));
  EXPECT_EQ(korvane::files::fallback_encodings("C.UTF-8"), order{windows_1252});
  EXPECT_EQ(korvane::files::fallback_encodings(""), order{windows_1252});
}

} // namespace
