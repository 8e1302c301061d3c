#include "commands/text_pieces.hpp"

namespace korvane::commands {

namespace {

// Whether a piece may end at `cut` (inside the text): after an LF, or after a CR that
// no LF follows.
bool ends_a_line(std::string_view text, std::size_t cut) {
  const char last = text[cut - 1];
  return last == '\n' || (last == '\r' && text[cut] != '\n');
}

bool continues_a_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// Where the piece that starts at `start` ends, when more than `bound` bytes are left.
std::size_t piece_end(std::string_view text, std::size_t start, std::size_t bound) {
  const std::size_t limit = start + bound;
  for (std::size_t at = text.find_last_of("\r\n", limit - 1); at != std::string_view::npos && at >= start;
       at = at == 0 ? std::string_view::npos : text.find_last_of("\r\n", at - 1)) {
    if (ends_a_line(text, at + 1)) {
      return at + 1;
    }
  }
  // One line longer than a piece: cut before the character that starts beyond it, or
  // before a CR whose LF starts beyond it.
  std::size_t cut = limit;
  while (cut > start + 1 && continues_a_character(text[cut])) {
    --cut;
  }
  return text[cut - 1] == '\r' ? cut - 1 : cut;
}

} // namespace

std::vector<std::size_t> text_piece_ends(std::string_view text, std::size_t bound) {
  std::vector<std::size_t> ends;
  ends.reserve(text.size() / bound + 1);
  for (std::size_t start = 0; start < text.size();) {
    start = text.size() - start <= bound ? text.size() : piece_end(text, start, bound);
    ends.push_back(start);
  }
  return ends;
}

} // namespace korvane::commands
