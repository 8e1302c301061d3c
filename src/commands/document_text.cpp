#include "commands/document_text.hpp"

#include <algorithm>
#include <cstdint>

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

void append_units(std::u16string& out, char32_t value) {
  if (value < 0x10000) {
    out.push_back(static_cast<char16_t>(value));
    return;
  }
  value -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (value >> 10U)));
  out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FFU)));
}

void append_utf8(std::string& out, char32_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6U)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3FU)));
  } else if (value < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (value >> 12U)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (value >> 18U)));
    out.push_back(static_cast<char>(0x80 | ((value >> 12U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3FU)));
  }
}

bool is_high_surrogate(char16_t unit) noexcept {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) noexcept {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Appends `units` to `out` as UTF-8. A high surrogate at the end of one piece waits in
// `pending` for the low one that may begin the next.
void append_pieces(std::string& out, std::u16string_view units, char16_t& pending) {
  for (const char16_t unit : units) {
    if (pending != 0) {
      const char16_t high = pending;
      pending = 0;
      if (is_low_surrogate(unit)) {
        append_utf8(out, 0x10000 + ((char32_t{high} - 0xD800) << 10U) + (char32_t{unit} - 0xDC00));
        continue;
      }
      append_utf8(out, replacement);
    }
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (is_high_surrogate(unit)) {
      pending = unit;
    } else if (is_low_surrogate(unit)) {
      append_utf8(out, replacement);
    } else {
      append_utf8(out, unit);
    }
  }
}

} // namespace

std::u16string editor_units(std::string_view utf8) {
  std::u16string units;
  units.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte == '\r') {
      units.push_back(u'\n');
      at += at + 1 < utf8.size() && utf8[at + 1] == '\n' ? 2 : 1;
    } else if (byte < 0x80) {
      units.push_back(byte);
      ++at;
    } else {
      const auto [value, length] = decode_sequence(utf8, at);
      append_units(units, value);
      at += length;
    }
  }
  return units;
}

std::string utf8_of_units(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  char16_t pending = 0;
  append_pieces(out, units, pending);
  if (pending != 0) {
    append_utf8(out, replacement);
  }
  return out;
}

void document_text::assign(std::u16string units) {
  buffer_ = std::move(units);
  gap_start_ = buffer_.size();
  gap_end_ = buffer_.size();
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
  std::string out;
  out.reserve(size());
  char16_t pending = 0;
  append_pieces(out, whole.substr(0, gap_start_), pending);
  append_pieces(out, whole.substr(gap_end_), pending);
  if (pending != 0) {
    append_utf8(out, replacement);
  }
  return out;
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
  const std::size_t spare = std::max<std::size_t>(size() / 16, 4096);
  const std::size_t after = buffer_.size() - gap_end_;
  std::u16string wider(size() + wanted + spare, u'\0');
  std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(gap_start_), wider.begin());
  std::copy(buffer_.end() - static_cast<std::ptrdiff_t>(after), buffer_.end(),
            wider.end() - static_cast<std::ptrdiff_t>(after));
  gap_end_ = wider.size() - after;
  buffer_ = std::move(wider);
}

} // namespace korvane::commands
