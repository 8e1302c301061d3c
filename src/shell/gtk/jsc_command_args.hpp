#pragma once
// Command arguments read straight from the posted JavaScript object: strings
// cross as strings (never re-parsed as JSON), objects and arrays as JSON.

#include <optional>
#include <string>

#include <jsc/jsc.h>

#include "shell/command.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace korvane::shell::gtk {

class jsc_command_args final : public command_args {
public:
  jsc_command_args(std::string command, JSCValue* args);

  [[nodiscard]] std::string_view command() const override { return command_; }
  [[nodiscard]] std::expected<std::string, std::string> string(std::string_view key) const override;
  [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view key) const override;
  [[nodiscard]] std::expected<std::int64_t, std::string> integer(std::string_view key) const override;
  [[nodiscard]] std::expected<nlohmann::json, std::string> object(std::string_view key) const override;
  [[nodiscard]] std::expected<nlohmann::json, std::string> array(std::string_view key) const override;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string>
  optional_string(std::string_view key) const override;

private:
  [[nodiscard]] gobject_ptr<JSCValue> property(std::string_view key) const;
  [[nodiscard]] std::expected<gobject_ptr<JSCValue>, std::string> present(std::string_view key) const;
  [[nodiscard]] std::expected<nlohmann::json, std::string> parsed(std::string_view key, JSCValue* value) const;

  std::string command_;
  gobject_ptr<JSCValue> args_;
};

/// Copies a JavaScript string's UTF-8 bytes, embedded NUL characters included.
[[nodiscard]] std::string string_of(JSCValue* value);

/// The UTF-8 bytes of a JavaScript string, or nothing when it holds a lone UTF-16
/// surrogate: UTF-8 cannot hold one, and JavaScriptCore's conversion stops there,
/// so the bytes would be a cut-off text.
[[nodiscard]] std::optional<std::string> whole_string_of(JSCValue* value);

} // namespace korvane::shell::gtk
