/*
 * Repairs lone surrogate escapes in JSON text, checks that a number is whole, and words the errors
 * of failed calls. The repair moves from backslash to backslash and reads each escape through
 * escaped_unit; the number check words its failure through argument_error.
 */
#include "shell/command.hpp"

#include <cmath>
#include <new>
#include <optional>

namespace korvane::shell {

namespace {

/// The UTF-16 unit a "\uXXXX" escape at `at` (its backslash) names, if it is one.
std::optional<unsigned> escaped_unit(std::string_view json, std::size_t at) {
  constexpr std::size_t escape_length = 6;
  // The length is tested first, so an escape cut short by the end of the text is never read past
  // it.
  if (at + escape_length > json.size() || json[at] != '\\' || json[at + 1] != 'u') {
    return std::nullopt;
  }
  unsigned unit = 0;
  for (std::size_t digit = at + 2; digit < at + escape_length; ++digit) {
    const char c = json[digit];
    unsigned value = 0;
    if (c >= '0' && c <= '9') {
      value = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit moves the earlier ones up four bits: "d83d" gives 13, 216, 3459, then 55357.
    unit = unit * 16 + value;
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

void replace_lone_surrogate_escapes(std::string& json) {
  constexpr std::size_t escape_length = 6;
  constexpr std::string_view replacement = "\\ufffd";
  std::size_t at = json.find('\\');
  while (at != std::string::npos) {
    const auto unit = escaped_unit(json, at);
    if (!unit) {
      // Any other escape is two characters, so the second backslash of "\\" starts none.
      at = json.find('\\', at + 2);
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const auto next = escaped_unit(json, at + escape_length);
      if (next && is_low_surrogate(*next)) {
        at = json.find('\\', at + 2 * escape_length);
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      // The replacement is six characters long too, so the text keeps its length and the search
      // can go on right behind it.
      json.replace(at, escape_length, replacement);
    }
    at = json.find('\\', at + escape_length);
  }
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "command " + std::string(command) + " could not read its argument `" + std::string(key) +
         "`: " + std::string(reason);
}

std::expected<std::int64_t, std::string> whole_number(std::string_view command, std::string_view key, double value) {
  constexpr double exact_limit = 9007199254740992.0; // 2^53
  // 2.0 passes and 2.5 fails, as trunc makes it 2. The bound also keeps the cast below within the
  // range of int64_t.
  if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > exact_limit) {
    return std::unexpected(argument_error(command, key, "expected a whole number"));
  }
  return static_cast<std::int64_t>(value);
}

std::string unforeseen_failure_text(const std::exception_ptr& failure) {
  try {
    // Rethrowing lets the catch clauses tell failures apart by type; the pointer must hold an
    // exception.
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
