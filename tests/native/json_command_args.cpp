/*
 * Decodes the arguments of a command from a JSON value held in memory. The typed readers go
 * through `find`, which settles the failures they share (arguments that are no object, a missing
 * key, a null), then check the kind and copy the value out. Failures come back as text from the
 * shell's helpers. `optional_string` looks for absence itself before it calls `string`.
 */
#include "json_command_args.hpp"

namespace korvane::testing_support {

json_command_args::json_command_args(std::string command, nlohmann::json args)
    : command_(std::move(command)), args_(std::move(args)) {}

// On success the pointer leads into `args_`, so it is valid only while this object lives; the
// readers copy from it before they return.
std::expected<const nlohmann::json*, std::string> json_command_args::find(std::string_view key) const {
  // Without this check, `find` on a non-object would return the end and the answer would be
  // `missing`.
  if (!args_.is_object()) {
    return std::unexpected(shell::argument_error(command_, key, "the arguments are not an object"));
  }
  const auto it = args_.find(key);
  if (it == args_.end()) {
    return std::unexpected(shell::argument_error(command_, key, "missing"));
  }
  if (it->is_null()) {
    return std::unexpected(shell::argument_error(command_, key, "null"));
  }
  return &*it;
}

std::expected<std::string, std::string> json_command_args::string(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_string()) {
    return std::unexpected(shell::argument_error(command_, key, "expected a string"));
  }
  return (*value)->get<std::string>();
}

std::expected<bool, std::string> json_command_args::boolean(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_boolean()) {
    return std::unexpected(shell::argument_error(command_, key, "expected a boolean"));
  }
  return (*value)->get<bool>();
}

std::expected<std::int64_t, std::string> json_command_args::integer(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_number()) {
    return std::unexpected(shell::argument_error(command_, key, "expected a number"));
  }
  // Read as a double, so 3 and 3.0 take the same path; what counts as whole is left to
  // `whole_number`.
  return shell::whole_number(command_, key, (*value)->get<double>());
}

std::expected<nlohmann::json, std::string> json_command_args::object(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_object()) {
    return std::unexpected(shell::argument_error(command_, key, "expected an object"));
  }
  return **value;
}

std::expected<nlohmann::json, std::string> json_command_args::array(std::string_view key) const {
  auto value = find(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!(*value)->is_array()) {
    return std::unexpected(shell::argument_error(command_, key, "expected an array"));
  }
  return **value;
}

std::expected<std::optional<std::string>, std::string> json_command_args::optional_string(std::string_view key) const {
  // These cases must be caught before `string`, whose `find` would turn them into errors. The
  // order matters too: `at` throws when the key is missing.
  if (!args_.is_object() || !args_.contains(key) || args_.at(key).is_null()) {
    return std::optional<std::string>{};
  }
  auto value = string(key);
  if (!value) {
    return std::unexpected(std::move(value.error()));
  }
  return std::optional<std::string>{std::move(*value)};
}

} // namespace korvane::testing_support
