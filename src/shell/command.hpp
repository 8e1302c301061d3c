#pragma once
// The command bridge as the application sees it: named calls with an arguments
// object, answered by a JSON value or an error text.

#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvane::shell {

/// A command's answer: a JSON value (null for commands that return nothing), or
/// the error text with which the page's call fails.
using command_result = std::expected<nlohmann::json, std::string>;

/// The arguments object of one call, read key by key. Every accessor fails with
/// the shell's argument error text (naming the command and the key) when the key
/// is missing, null, or holds a value of another JSON type.
class command_args {
public:
  virtual ~command_args() = default;

  /// The name of the command these arguments belong to.
  [[nodiscard]] virtual std::string_view command() const = 0;
  [[nodiscard]] virtual std::expected<std::string, std::string> string(std::string_view key) const = 0;
  [[nodiscard]] virtual std::expected<bool, std::string> boolean(std::string_view key) const = 0;
  /// A whole number that a double represents exactly (JavaScript has no other numbers).
  [[nodiscard]] virtual std::expected<std::int64_t, std::string> integer(std::string_view key) const = 0;
  /// A JSON object, parsed into a value.
  [[nodiscard]] virtual std::expected<nlohmann::json, std::string> object(std::string_view key) const = 0;
  [[nodiscard]] virtual std::expected<nlohmann::json, std::string> array(std::string_view key) const = 0;
  /// A string that may be absent or null.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string>
  optional_string(std::string_view key) const = 0;
  /// Text the editor holds, read as `string` reads a string, except that a lone UTF-16
  /// surrogate (a script or an input method can leave half a pair in the editor), which
  /// UTF-8 cannot store, becomes U+FFFD: one unit for one, so that the editor's
  /// positions still fit the text. Arguments that can hold no lone surrogate read it as
  /// `string` does.
  [[nodiscard]] virtual std::expected<std::string, std::string> editor_text(std::string_view key) const {
    return string(key);
  }
};

/// Makes every escape of a lone UTF-16 surrogate in the JSON text `json` ("\uD800"
/// without its other half) the escape of U+FFFD: JavaScript's JSON writes such
/// escapes for text the editor holds, and no UTF-8 text can take them.
void replace_lone_surrogate_escapes(std::string& json);

/// The shell's text for an argument that cannot be decoded.
[[nodiscard]] std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

/// Reads a JavaScript number as a whole number: fails unless it has no fraction and
/// lies within ±2^53, where every whole number is exact.
[[nodiscard]] std::expected<std::int64_t, std::string> whole_number(std::string_view command, std::string_view key,
                                                                    double value);

/// What the page hears when a call fails in a way nobody foresaw (an exception
/// reached the bridge): a plain text that names nothing inside the program.
[[nodiscard]] std::string unforeseen_failure_text(const std::exception_ptr& failure);

/// The shell's text for a command name that nothing answers.
[[nodiscard]] std::string command_not_found(std::string_view command);

/// The application's single command handler. It answers the calls whose names are
/// in its table and returns nothing for every other name, which the shell then
/// rejects with its not-found text.
using command_handler = std::function<std::optional<command_result>(std::string_view name, const command_args& args)>;

} // namespace korvane::shell
