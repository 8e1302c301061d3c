#include "files/text_conversion.hpp"

#include <iconv.h>

#include <cerrno>
#include <system_error>

namespace korvane::files {

namespace {

// The name the C library's iconv knows the encoding by. Shift_JIS is Microsoft's
// CP932, the form files on Windows and most files called Shift_JIS hold.
const char* iconv_name(text_encoding encoding) noexcept {
  switch (encoding) {
  case text_encoding::utf8:
  case text_encoding::utf8_bom: return "UTF-8";
  case text_encoding::utf16_le: return "UTF-16LE";
  case text_encoding::utf16_be: return "UTF-16BE";
  case text_encoding::utf32_le: return "UTF-32LE";
  case text_encoding::utf32_be: return "UTF-32BE";
  case text_encoding::shift_jis: return "CP932";
  case text_encoding::euc_jp: return "EUC-JP";
  case text_encoding::iso_2022_jp: return "ISO-2022-JP";
  case text_encoding::gb18030: return "GB18030";
  case text_encoding::big5: return "BIG5";
  case text_encoding::euc_kr: return "EUC-KR";
  case text_encoding::windows_1250: return "CP1250";
  case text_encoding::windows_1251: return "CP1251";
  case text_encoding::windows_1252: return "CP1252";
  case text_encoding::iso_8859_1: return "ISO-8859-1";
  case text_encoding::iso_8859_2: return "ISO-8859-2";
  case text_encoding::iso_8859_5: return "ISO-8859-5";
  case text_encoding::iso_8859_7: return "ISO-8859-7";
  case text_encoding::iso_8859_9: return "ISO-8859-9";
  case text_encoding::iso_8859_15: return "ISO-8859-15";
  case text_encoding::koi8_r: return "KOI8-R";
  }
  return "UTF-8";
}

// An open iconv conversion. Plain names only: without //TRANSLIT or //IGNORE,
// a byte that does not decode and a character that cannot be encoded both stop it.
class iconv_conversion {
public:
  iconv_conversion(text_encoding to, text_encoding from)
      : descriptor_(::iconv_open(iconv_name(to), iconv_name(from))) {}
  iconv_conversion(const iconv_conversion&) = delete;
  iconv_conversion& operator=(const iconv_conversion&) = delete;
  ~iconv_conversion() {
    if (is_open()) {
      ::iconv_close(descriptor_);
    }
  }

  [[nodiscard]] bool is_open() const noexcept {
    // iconv_open's failure value is the descriptor (iconv_t)-1.
    return descriptor_ != reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)
  }

  /// All of `input` converted, ending in the initial shift state (for ISO-2022-JP);
  /// else the offset in `input` where the conversion stopped at a sequence it
  /// cannot convert or one cut short at the end. `estimate` is the first size
  /// tried for the output, which grows as needed.
  [[nodiscard]] std::expected<std::string, std::size_t> convert(std::string_view input, std::size_t estimate) {
    if (!is_open()) {
      throw std::system_error(errno, std::generic_category(), "iconv_open");
    }
    std::string output(estimate + 16, '\0');
    // iconv's interface takes a non-constant input pointer but never writes through it.
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    std::size_t done = 0;
    for (;;) {
      char* out = output.data() + done;
      std::size_t out_left = output.size() - done;
      const bool flushing = in_left == 0;
      const std::size_t result = flushing ? ::iconv(descriptor_, nullptr, nullptr, &out, &out_left)
                                          : ::iconv(descriptor_, &in, &in_left, &out, &out_left);
      done = static_cast<std::size_t>(out - output.data());
      if (result != static_cast<std::size_t>(-1)) {
        if (flushing) {
          break;
        }
        continue;
      }
      if (errno != E2BIG) {
        return std::unexpected(static_cast<std::size_t>(in - input.data()));
      }
      output.resize(output.size() * 2);
    }
    output.resize(done);
    return output;
  }

private:
  iconv_t descriptor_;
};

} // namespace

bool can_convert(text_encoding encoding) noexcept {
  return iconv_conversion(text_encoding::utf8, encoding).is_open();
}

std::optional<std::string> convert_to_utf8(std::string_view bytes, text_encoding encoding) {
  // Most text grows by at most half as UTF-8 (two bytes of Japanese become three).
  auto text = iconv_conversion(text_encoding::utf8, encoding).convert(bytes, bytes.size() + bytes.size() / 2);
  return text ? std::optional(std::move(*text)) : std::nullopt;
}

std::expected<std::string, std::size_t> convert_from_utf8(std::string_view text, text_encoding encoding) {
  const std::size_t unit = encoding == text_encoding::utf32_le || encoding == text_encoding::utf32_be   ? 4
                           : encoding == text_encoding::utf16_le || encoding == text_encoding::utf16_be ? 2
                                                                                                        : 1;
  return iconv_conversion(encoding, text_encoding::utf8).convert(text, text.size() * unit);
}

} // namespace korvane::files
