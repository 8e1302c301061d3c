#include "shell/command.hpp"

#include <cmath>
#include <new>

namespace korvane::shell {

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "command " + std::string(command) + " could not read its argument `" + std::string(key) +
         "`: " + std::string(reason);
}

std::expected<std::int64_t, std::string> whole_number(std::string_view command, std::string_view key, double value) {
  constexpr double exact_limit = 9007199254740992.0; // 2^53
  if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > exact_limit) {
    return std::unexpected(argument_error(command, key, "expected a whole number"));
  }
  return static_cast<std::int64_t>(value);
}

std::string unforeseen_failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "the command failed: not enough memory";
  } catch (...) {
    return "the command failed unexpectedly";
  }
}

std::string command_not_found(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

} // namespace korvane::shell
