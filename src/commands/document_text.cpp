#include "commands/document_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace korvane::commands {

namespace {

constexpr char32_t replacement = 0xFFFD;

// The length of the UTF-8 sequence a lead byte starts, its payload bits, and the
// smallest scalar value that length may encode; 0 for a byte that starts nothing.
struct lead_byte {
  std::size_t length;
  char32_t bits;
  char32_t least;
};

lead_byte read_lead(unsigned char byte) noexcept {
  if (byte >= 0xC2 && byte <= 0xDF) {
    return {2, byte & 0x1FU, 0x80};
  }
  if (byte >= 0xE0 && byte <= 0xEF) {
    return {3, byte & 0x0FU, 0x800};
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    return {4, byte & 0x07U, 0x10000};
  }
  return {0, 0, 0};
}

// Decodes the sequence at `at` of `text` (not ASCII); answers the scalar value and the
// bytes it took, one byte and U+FFFD when the sequence is ill-formed.
std::pair<char32_t, std::size_t> decode_sequence(std::string_view text, std::size_t at) noexcept {
  const lead_byte lead = read_lead(static_cast<unsigned char>(text[at]));
  if (lead.length == 0 || at + lead.length > text.size()) {
    return {replacement, 1};
  }
  char32_t value = lead.bits;
  for (std::size_t next = 1; next < lead.length; ++next) {
    const auto byte = static_cast<unsigned char>(text[at + next]);
    if ((byte & 0xC0U) != 0x80U) {
      return {replacement, 1};
    }
    value = (value << 6U) | (byte & 0x3FU);
  }
  if (value < lead.least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {replacement, 1};
  }
  return {value, lead.length};
}

// Writes `value` as UTF-16 at `out`; answers the place after it.
char16_t* put_units(char16_t* out, char32_t value) noexcept {
  if (value < 0x10000) {
    *out++ = static_cast<char16_t>(value);
    return out;
  }
  value -= 0x10000;
  *out++ = static_cast<char16_t>(0xD800 + (value >> 10U));
  *out++ = static_cast<char16_t>(0xDC00 + (value & 0x3FFU));
  return out;
}

// Writes `value` as UTF-8 at `out`; answers the place after it.
char* put_utf8(char* out, char32_t value) noexcept {
  if (value < 0x80) {
    *out++ = static_cast<char>(value);
  } else if (value < 0x800) {
    *out++ = static_cast<char>(0xC0 | (value >> 6U));
    *out++ = static_cast<char>(0x80 | (value & 0x3FU));
  } else if (value < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (value >> 12U));
    *out++ = static_cast<char>(0x80 | ((value >> 6U) & 0x3FU));
    *out++ = static_cast<char>(0x80 | (value & 0x3FU));
  } else {
    *out++ = static_cast<char>(0xF0 | (value >> 18U));
    *out++ = static_cast<char>(0x80 | ((value >> 12U) & 0x3FU));
    *out++ = static_cast<char>(0x80 | ((value >> 6U) & 0x3FU));
    *out++ = static_cast<char>(0x80 | (value & 0x3FU));
  }
  return out;
}

bool is_high_surrogate(char16_t unit) noexcept {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) noexcept {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Eight bytes read as one word, so that runs of ASCII go eight at a time.
std::uint64_t word_at(const char* bytes) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint64_t every_byte(unsigned char byte) noexcept {
  return 0x0101010101010101ULL * byte;
}

// True when the eight bytes are all ASCII and none is "\r".
bool plain_ascii(std::uint64_t word) noexcept {
  const std::uint64_t returns = word ^ every_byte('\r');
  const bool has_return = ((returns - every_byte(1)) & ~returns & every_byte(0x80)) != 0;
  return (word & every_byte(0x80)) == 0 && !has_return;
}

// Appends `units` as UTF-8 at `out`, answering the place after them. A high surrogate
// at the end of one piece waits in `pending` for the low one that may begin the next.
char* put_pieces(char* out, std::u16string_view units, char16_t& pending) noexcept {
  const char16_t* unit = units.data();
  const char16_t* const end = unit + units.size();
  while (unit < end) {
    if (pending == 0) {
      // Runs of ASCII four units at a time.
      while (end - unit >= 4 && (unit[0] | unit[1] | unit[2] | unit[3]) < 0x80) {
        out[0] = static_cast<char>(unit[0]);
        out[1] = static_cast<char>(unit[1]);
        out[2] = static_cast<char>(unit[2]);
        out[3] = static_cast<char>(unit[3]);
        out += 4;
        unit += 4;
      }
      if (unit == end) {
        break;
      }
    }
    const char16_t current = *unit++;
    if (pending != 0) {
      const char16_t high = pending;
      pending = 0;
      if (is_low_surrogate(current)) {
        out = put_utf8(out, 0x10000 + ((char32_t{high} - 0xD800) << 10U) + (char32_t{current} - 0xDC00));
        continue;
      }
      out = put_utf8(out, replacement);
    }
    if (is_high_surrogate(current)) {
      pending = current;
    } else {
      out = put_utf8(out, is_low_surrogate(current) ? replacement : char32_t{current});
    }
  }
  return out;
}

// UTF-8 of pieces of UTF-16 read one after the other, as one text.
std::string utf8_of_pieces(std::initializer_list<std::u16string_view> pieces) {
  std::size_t units = 0;
  for (const auto piece : pieces) {
    units += piece.size();
  }
  std::string out;
  // A unit never takes more than three bytes; a pair takes four.
  out.resize_and_overwrite(units * 3, [&](char* data, std::size_t /*size*/) {
    char* end = data;
    char16_t pending = 0;
    for (const auto piece : pieces) {
      end = put_pieces(end, piece, pending);
    }
    if (pending != 0) {
      end = put_utf8(end, replacement);
    }
    return static_cast<std::size_t>(end - data);
  });
  return out;
}

} // namespace

std::size_t edit_room(std::size_t size) noexcept {
  return std::max<std::size_t>(size / 16, 4096);
}

std::u16string editor_units(std::string_view utf8, std::size_t room) {
  std::u16string units;
  // A byte never makes more than one unit; the room is reserved in the same allocation.
  units.resize_and_overwrite(utf8.size() + room, [utf8](char16_t* data, std::size_t /*size*/) {
    char16_t* out = data;
    const char* const bytes = utf8.data();
    std::size_t at = 0;
    while (at < utf8.size()) {
      while (at + 8 <= utf8.size() && plain_ascii(word_at(bytes + at))) {
        for (std::size_t next = 0; next < 8; ++next) {
          out[next] = static_cast<unsigned char>(bytes[at + next]);
        }
        out += 8;
        at += 8;
      }
      if (at == utf8.size()) {
        break;
      }
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == '\r') {
        *out++ = u'\n';
        at += at + 1 < utf8.size() && bytes[at + 1] == '\n' ? 2 : 1;
      } else if (byte < 0x80) {
        *out++ = byte;
        ++at;
      } else {
        const auto [value, length] = decode_sequence(utf8, at);
        out = put_units(out, value);
        at += length;
      }
    }
    return static_cast<std::size_t>(out - data);
  });
  return units;
}

std::string utf8_of_units(std::u16string_view units) {
  return utf8_of_pieces({units});
}

void document_text::assign(std::u16string units) {
  gap_start_ = units.size();
  // Within the capacity the string already has, this only clears the spare units.
  units.resize(units.capacity());
  gap_end_ = units.size();
  buffer_ = std::move(units);
}

void document_text::replace(std::size_t at, std::size_t removed, std::u16string_view inserted) {
  move_gap(at);
  gap_end_ += removed;
  widen_gap(inserted.size());
  std::ranges::copy(inserted, buffer_.begin() + static_cast<std::ptrdiff_t>(gap_start_));
  gap_start_ += inserted.size();
}

std::string document_text::utf8() const {
  const std::u16string_view whole(buffer_);
  return utf8_of_pieces({whole.substr(0, gap_start_), whole.substr(gap_end_)});
}

void document_text::move_gap(std::size_t at) {
  char16_t* data = buffer_.data();
  if (at < gap_start_) {
    const std::size_t moved = gap_start_ - at;
    std::copy_backward(data + at, data + gap_start_, data + gap_end_);
    gap_start_ = at;
    gap_end_ -= moved;
  } else if (at > gap_start_) {
    const std::size_t moved = at - gap_start_;
    std::copy(data + gap_end_, data + gap_end_ + moved, data + gap_start_);
    gap_start_ += moved;
    gap_end_ += moved;
  }
}

void document_text::widen_gap(std::size_t wanted) {
  if (gap_end_ - gap_start_ >= wanted) {
    return;
  }
  // Room for the insertion and then some more, so that typing grows the buffer rarely.
  const std::size_t spare = edit_room(size());
  const std::size_t after = buffer_.size() - gap_end_;
  std::u16string wider;
  // The gap is left as it comes: nothing reads it.
  wider.resize_and_overwrite(size() + wanted + spare, [this, after](char16_t* data, std::size_t length) {
    std::copy_n(buffer_.data(), gap_start_, data);
    std::copy_n(buffer_.data() + gap_end_, after, data + length - after);
    return length;
  });
  gap_end_ = wider.size() - after;
  buffer_ = std::move(wider);
}

} // namespace korvane::commands
