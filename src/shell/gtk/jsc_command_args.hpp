#pragma once
// Command arguments read straight from the posted JavaScript object: strings
// cross as strings (never re-parsed as JSON), objects and arrays as JSON.

#include <optional>
#include <string>

#include <jsc/jsc.h>

#include "shell/command.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace korvane::shell::gtk {

/// A JavaScript string's UTF-8 bytes as JavaScriptCore gave them, with the
/// string's length in UTF-16 code units: all that checking it takes, on any thread.
struct js_string_bytes {
  gbytes_ptr bytes;
  std::size_t js_length = 0;
};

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
  [[nodiscard]] std::expected<std::string, std::string> editor_text(std::string_view key) const override;

  /// The first half of `string`, which needs the main thread: the argument's bytes;
  /// with `well_formed_only`, every lone surrogate made U+FFFD first (`editor_text`).
  [[nodiscard]] std::expected<js_string_bytes, std::string> string_bytes(std::string_view key,
                                                                         bool well_formed_only = false) const;
  /// The second half of `string`, on any thread: the text, or the error for a lone surrogate.
  [[nodiscard]] std::expected<std::string, std::string> checked_text(std::string_view key,
                                                                     const js_string_bytes& bytes) const;

private:
  [[nodiscard]] gobject_ptr<JSCValue> property(std::string_view key) const;
  [[nodiscard]] std::expected<gobject_ptr<JSCValue>, std::string> present(std::string_view key) const;
  [[nodiscard]] std::expected<nlohmann::json, std::string> parsed(std::string_view key, JSCValue* value) const;

  std::string command_;
  gobject_ptr<JSCValue> args_;
};

/// A JavaScript string's bytes and length, read on the main thread.
[[nodiscard]] js_string_bytes bytes_of(JSCValue* value);

/// The text of `bytes`, or nothing when the string held a lone UTF-16 surrogate.
[[nodiscard]] std::optional<std::string> whole_text(const js_string_bytes& bytes);

/// The UTF-8 bytes of a JavaScript string, or nothing when it holds a lone UTF-16
/// surrogate: UTF-8 cannot hold one, and JavaScriptCore's conversion stops there,
/// so the bytes would be a cut-off text.
[[nodiscard]] std::optional<std::string> whole_string_of(JSCValue* value);

} // namespace korvane::shell::gtk
