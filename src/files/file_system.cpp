#include "files/file_system.hpp"

namespace korvane::files {

std::string too_large_text(std::uint64_t limit) {
  constexpr std::uint64_t mebibyte = std::uint64_t{1024} * 1024;
  const std::string amount =
      limit % mebibyte == 0 ? std::to_string(limit / mebibyte) + " MiB" : std::to_string(limit) + " bytes";
  return "File too large to open (more than " + amount + ")";
}

} // namespace korvane::files
