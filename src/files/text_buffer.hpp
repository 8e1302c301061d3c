#pragma once
// Growing the buffer a whole file is read into.

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace korvane::files {

/// Resizes `content` to `size` bytes; false when memory cannot hold it. A document
/// may be larger than the memory the process can have: that is the system's
/// "not enough memory", not a crash.
[[nodiscard]] inline bool try_resize(std::string& content, std::uint64_t size) noexcept {
  try {
    content.resize(static_cast<std::size_t>(size));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

} // namespace korvane::files
