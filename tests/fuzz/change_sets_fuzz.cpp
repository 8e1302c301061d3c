// Change sets applied to the host's copy of the document: any sequence of sets, valid or
// not, made for the current version or another one. After each, the copy equals a plain
// model that splices a UTF-16 string, or the set was refused and nothing changed.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/host_document.hpp"
#include "fuzz_support.hpp"

using namespace korvane::commands;
using korvane::fuzzing::require;
using nlohmann::json;

namespace {

/// The pieces fuzzed text is made of: one to four UTF-8 bytes, a surrogate pair in UTF-16,
/// and the line breaks the editor makes "\n".
constexpr std::array<std::string_view, 7> pieces = {
    "a", "\n", "\r", "\r\n", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};

std::string fuzzed_text(FuzzedDataProvider& input, std::size_t most) {
  std::string text;
  for (auto count = input.ConsumeIntegralInRange<std::size_t>(0, most); count > 0; --count) {
    text += pieces[input.ConsumeIntegralInRange<std::size_t>(0, pieces.size() - 1)];
  }
  return text;
}

/// The model's reading of UTF-8 made of `pieces`: UTF-16 units, "\r\n" and "\r" made "\n".
std::u16string model_units(std::string_view text) {
  std::u16string units;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\r') {
      units += u'\n';
      at += at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    } else if (byte < 0x80) {
      units += static_cast<char16_t>(byte);
      at += 1;
    } else if (byte < 0xE0) {
      units += static_cast<char16_t>(((byte & 0x1F) << 6) | (text[at + 1] & 0x3F));
      at += 2;
    } else if (byte < 0xF0) {
      units += static_cast<char16_t>(((byte & 0x0F) << 12) | ((text[at + 1] & 0x3F) << 6) | (text[at + 2] & 0x3F));
      at += 3;
    } else {
      const char32_t code =
          ((byte & 0x07) << 18) | ((text[at + 1] & 0x3F) << 12) | ((text[at + 2] & 0x3F) << 6) | (text[at + 3] & 0x3F);
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
      at += 4;
    }
  }
  return units;
}

void put_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

/// The model's text as UTF-8: a lone surrogate, left by an edit that cut a pair, is U+FFFD.
std::string model_utf8(std::u16string_view units) {
  std::string text;
  for (std::size_t at = 0; at < units.size(); ++at) {
    const char16_t unit = units[at];
    if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < units.size() && units[at + 1] >= 0xDC00 && units[at + 1] < 0xE000) {
      put_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[at + 1] - 0xDC00));
      ++at;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      put_utf8(text, 0xFFFD);
    } else {
      put_utf8(text, unit);
    }
  }
  return text;
}

/// A change set for a text of `length` units, fuzzed, and what the model makes of the text
/// with it: nothing when the set is malformed or does not span exactly `length` units.
struct fuzzed_set {
  json changes = json::array();
  std::optional<std::u16string> result;
};

fuzzed_set fuzzed_change_set(FuzzedDataProvider& input, const std::u16string& old_text) {
  fuzzed_set set;
  std::u16string result;
  std::size_t position = 0;
  bool valid = true;
  for (auto parts = input.ConsumeIntegralInRange<int>(0, 6); parts > 0; --parts) {
    const auto left = old_text.size() - std::min(position, old_text.size());
    switch (input.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: // a count past the end, or one of the wrong kind of number
      set.changes.push_back(input.ConsumeBool() ? json(left + 1) : input.ConsumeBool() ? json(-1) : json(0.5));
      valid = false;
      break;
    case 1: // a change without a count, or with a line that is not text
      set.changes.push_back(input.ConsumeBool() ? json::array() : json::array({0, 1}));
      valid = false;
      break;
    case 2:
    case 3:
    case 4: { // kept units
      const auto kept = input.ConsumeIntegralInRange<std::size_t>(0, left);
      set.changes.push_back(kept);
      result += old_text.substr(position, kept);
      position += kept;
      break;
    }
    default: { // a replacement: removed units and the lines put in
      const auto removed = input.ConsumeIntegralInRange<std::size_t>(0, left);
      json change = json::array({removed});
      std::u16string inserted;
      for (auto lines = input.ConsumeIntegralInRange<int>(0, 3); lines > 0; --lines) {
        const auto line = fuzzed_text(input, 8);
        if (change.size() > 1) {
          inserted += u'\n';
        }
        inserted += model_units(line);
        change.push_back(line);
      }
      set.changes.push_back(std::move(change));
      result += inserted;
      position += removed;
      break;
    }
    }
  }
  if (input.ConsumeBool() && position < old_text.size()) { // keep the rest, as the editor's sets do
    set.changes.push_back(old_text.size() - position);
    result += old_text.substr(position);
    position = old_text.size();
  }
  if (valid && position == old_text.size()) {
    set.result = std::move(result);
  }
  return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  host_document document;
  std::int64_t version = 1;
  const auto opened = fuzzed_text(input, 64);
  document.replace(version, opened, document_format{}, false);
  std::u16string model = model_units(opened);
  require(document.text_of(version) == model_utf8(model), "the copy holds the text it was given");

  while (input.remaining_bytes() > 0) {
    const bool for_this_version = input.ConsumeIntegralInRange<int>(0, 7) != 0;
    const auto base = for_this_version ? version : version - 1;
    auto set = fuzzed_change_set(input, model);
    const auto outcome = document.change(base, version + 1, set.changes, 0);
    if (for_this_version && set.result) {
      require(outcome == change_outcome::applied, "a set that fits the text is applied");
      ++version;
      model = std::move(*set.result);
    } else {
      require(outcome == change_outcome::resend, "a set that does not fit the text is refused");
    }
    require(document.text_of(version) == model_utf8(model), "the copy equals the model");
    require(document.snapshot().version == version, "the copy is at the model's version");
  }
  return 0;
}
