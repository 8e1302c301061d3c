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

json_command_args::json_command_args(std::string command, nlohmann::json args)
    : command_(std::move(command)), args_(std::move(args)) {}

std::expected<const nlohmann::json*, std::string> json_command_args::find(std::string_view key) const {
  if (!args_.is_object()) {
    return std::unexpected(argument_error(command_, key, "the arguments are not an object"));
  }
  const auto it = args_.find(key);
  if (it == args_.end()) {
    return std::unexpected(argument_error(command_, key, "missing"));
  }
  if (it->is_null()) {
    return std::unexpected(argument_error(command_, key, "null"));
  }
  return &*it;
}

std::expected<std::string, std::string> json_command_args::string(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_string()) {
    return std::unexpected(argument_error(command_, key, "expected a string"));
  }
  return (*value)->get<std::string>();
}

std::expected<bool, std::string> json_command_args::boolean(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_boolean()) {
    return std::unexpected(argument_error(command_, key, "expected a boolean"));
  }
  return (*value)->get<bool>();
}

std::expected<std::int64_t, std::string> json_command_args::integer(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_number()) {
    return std::unexpected(argument_error(command_, key, "expected a number"));
  }
  return whole_number(command_, key, (*value)->get<double>());
}

std::expected<nlohmann::json, std::string> json_command_args::object(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_object()) {
    return std::unexpected(argument_error(command_, key, "expected an object"));
  }
  return **value;
}

std::expected<nlohmann::json, std::string> json_command_args::array(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_array()) {
    return std::unexpected(argument_error(command_, key, "expected an array"));
  }
  return **value;
}

std::expected<std::optional<std::string>, std::string> json_command_args::optional_string(std::string_view key) const {
  if (!args_.is_object() || !args_.contains(key) || args_.at(key).is_null()) {
    return std::optional<std::string>{};
  }
  auto value = string(key);
  if (!value) {
    return std::unexpected(std::move(value.error()));
  }
  return std::optional<std::string>{std::move(*value)};
}

} // namespace korvane::shell
