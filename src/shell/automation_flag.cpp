/*
 * Accepts only the text "1", testing for null before building a string_view.
 */
#include "shell/automation_flag.hpp"

#include <string_view>

namespace korvane::shell {

bool automation_flag_on(const char* value) {
  return value != nullptr && std::string_view(value) == "1";
}

} // namespace korvane::shell
