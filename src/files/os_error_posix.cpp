/*
 * Builds the texts from the C++ library's messages for errno values; errno is read before any call
 * could change it.
 */
#include "files/os_error.hpp"

#include <cerrno>
#include <system_error>

namespace korvane::files {

std::string os_error_text(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() {
  return os_error_text(errno);
}

std::string out_of_memory_text() {
  return os_error_text(ENOMEM);
}

} // namespace korvane::files
