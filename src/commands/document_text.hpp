#pragma once
// The text of the open document as the page's editor holds it: UTF-16 code units, the
// unit the editor counts positions in, with every line broken by "\n". Kept with a gap at
// the place of the last edit, so that typing in one place of a large text moves only the
// units between two edits, not the whole text.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::commands {

/// UTF-8 text as UTF-16 code units, every "\r\n" and lone "\r" made "\n", as the
/// editor splits lines. A byte outside well-formed UTF-8 becomes U+FFFD. The string has
/// room for `room` more units without growing.
[[nodiscard]] std::u16string editor_units(std::string_view utf8, std::size_t room = 0);

/// The spare room a document text of `size` units keeps for edits.
[[nodiscard]] std::size_t edit_room(std::size_t size) noexcept;

/// UTF-16 code units as UTF-8; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::string utf8_of_units(std::u16string_view units);

/// A UTF-16 text with a movable gap.
class document_text {
public:
  /// The number of code units.
  [[nodiscard]] std::size_t size() const noexcept { return buffer_.size() - (gap_end_ - gap_start_); }
  /// Replaces the whole text; its spare capacity becomes the gap, at the end.
  void assign(std::u16string units);
  /// Removes `removed` units at `at` and puts `inserted` there; `at + removed` must not pass the end.
  void replace(std::size_t at, std::size_t removed, std::u16string_view inserted);
  /// The text as UTF-8.
  [[nodiscard]] std::string utf8() const;

private:
  void move_gap(std::size_t at);
  void widen_gap(std::size_t wanted);

  std::u16string buffer_;
  std::size_t gap_start_ = 0;
  std::size_t gap_end_ = 0;
};

} // namespace korvane::commands
