#include "shell/gtk/jsc_command_args.hpp"

namespace korvane::shell::gtk {

std::string string_of(JSCValue* value) {
  gbytes_ptr bytes(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return size == 0 ? std::string() : std::string(data, size);
}

jsc_command_args::jsc_command_args(std::string command, JSCValue* args)
    : command_(std::move(command)), args_(args != nullptr ? retain(args) : nullptr) {}

gobject_ptr<JSCValue> jsc_command_args::property(std::string_view key) const {
  if (!args_ || !jsc_value_is_object(args_.get())) {
    return nullptr;
  }
  return adopt(jsc_value_object_get_property(args_.get(), std::string(key).c_str()));
}

std::expected<gobject_ptr<JSCValue>, std::string> jsc_command_args::present(std::string_view key) const {
  auto value = property(key);
  if (!value || jsc_value_is_undefined(value.get())) {
    return std::unexpected(argument_error(command_, key, "missing"));
  }
  if (jsc_value_is_null(value.get())) {
    return std::unexpected(argument_error(command_, key, "null"));
  }
  return value;
}

std::expected<nlohmann::json, std::string> jsc_command_args::parsed(std::string_view key, JSCValue* value) const {
  gchar_ptr json(jsc_value_to_json(value, 0));
  if (!json) {
    return std::unexpected(argument_error(command_, key, "not representable as JSON"));
  }
  auto result = nlohmann::json::parse(json.get(), nullptr, false);
  if (result.is_discarded()) {
    return std::unexpected(argument_error(command_, key, "not representable as JSON"));
  }
  return result;
}

std::expected<std::string, std::string> jsc_command_args::string(std::string_view key) const {
  auto value = present(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!jsc_value_is_string(value->get())) {
    return std::unexpected(argument_error(command_, key, "expected a string"));
  }
  return string_of(value->get());
}

std::expected<bool, std::string> jsc_command_args::boolean(std::string_view key) const {
  auto value = present(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!jsc_value_is_boolean(value->get())) {
    return std::unexpected(argument_error(command_, key, "expected a boolean"));
  }
  return jsc_value_to_boolean(value->get()) != FALSE;
}

std::expected<std::int64_t, std::string> jsc_command_args::integer(std::string_view key) const {
  auto value = present(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!jsc_value_is_number(value->get())) {
    return std::unexpected(argument_error(command_, key, "expected a number"));
  }
  return whole_number(command_, key, jsc_value_to_double(value->get()));
}

std::expected<nlohmann::json, std::string> jsc_command_args::object(std::string_view key) const {
  auto value = present(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!jsc_value_is_object(value->get()) || jsc_value_is_array(value->get()) || jsc_value_is_function(value->get())) {
    return std::unexpected(argument_error(command_, key, "expected an object"));
  }
  return parsed(key, value->get());
}

std::expected<nlohmann::json, std::string> jsc_command_args::array(std::string_view key) const {
  auto value = present(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!jsc_value_is_array(value->get())) {
    return std::unexpected(argument_error(command_, key, "expected an array"));
  }
  return parsed(key, value->get());
}

std::expected<std::optional<std::string>, std::string> jsc_command_args::optional_string(std::string_view key) const {
  auto value = property(key);
  if (!value || jsc_value_is_undefined(value.get()) || jsc_value_is_null(value.get())) {
    return std::optional<std::string>{};
  }
  auto text = string(key);
  if (!text) {
    return std::unexpected(std::move(text.error()));
  }
  return std::optional<std::string>{std::move(*text)};
}

} // namespace korvane::shell::gtk
