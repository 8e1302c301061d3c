// The bridge's argument decoding: a fuzzed JSON text becomes the posted object in a real
// JavaScriptCore context, and every key of it is read as each type the commands ask for.
// What the decoder accepts and answers must agree with the JSON value the text holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "shell/command.hpp"
#include "shell/gtk/jsc_command_args.hpp"

using korvane::fuzzing::require;
using korvane::shell::whole_number;
using korvane::shell::gtk::adopt;
using korvane::shell::gtk::gobject_ptr;
using korvane::shell::gtk::jsc_command_args;
using nlohmann::json;

namespace {

constexpr std::string_view command = "fuzzed_command";

JSCContext* context() {
  static const gobject_ptr<JSCContext> shared = adopt(jsc_context_new());
  return shared.get();
}

/// Every reading of `key` agrees with `value`, the JSON reader's value of it.
void check_key(const jsc_command_args& args, const std::string& key, const json& value) {
  const auto text = args.string(key);
  require(text.has_value() == value.is_string(), "a string argument is accepted only as a string");
  require(!text || *text == value.get<std::string>(), "a string argument crosses unchanged");

  const auto flag = args.boolean(key);
  require(flag.has_value() == value.is_boolean(), "a boolean argument is accepted only as a boolean");
  require(!flag || *flag == value.get<bool>(), "a boolean argument crosses unchanged");

  const auto number = args.integer(key);
  if (value.is_number()) {
    const auto expected = whole_number(command, key, value.get<double>());
    require(number.has_value() == expected.has_value(), "a number is a whole number as JavaScript reads it");
    require(!number || *number == *expected, "a whole number crosses unchanged");
  } else {
    require(!number.has_value(), "only a number is a whole number");
  }

  const auto optional = args.optional_string(key);
  require(optional.has_value() == (value.is_string() || value.is_null()), "an optional string is a string or null");

  require(args.object(key).has_value() == value.is_object(), "an object argument is accepted only as an object");
  require(args.array(key).has_value() == value.is_array(), "an array argument is accepted only as an array");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto posted = adopt(jsc_value_new_from_json(context(), text.c_str()));
  jsc_context_clear_exception(context());
  const jsc_command_args args(std::string(command), posted.get());
  const auto expected = json::parse(text, nullptr, false);
  // JavaScriptCore reads the text up to its first zero byte only.
  if (text.find('\0') != std::string::npos || !expected.is_object() || !posted || !jsc_value_is_object(posted.get())) {
    (void)args.string("path");
    (void)args.integer("version");
    (void)args.object("changes");
    return 0;
  }
  for (const auto& [key, value] : expected.items()) {
    if (key.find('\0') == std::string::npos) {
      check_key(args, key, value);
    }
  }
  const auto missing = args.string("a key that no fuzzed object has, surely not");
  require(!missing.has_value() || expected.contains("a key that no fuzzed object has, surely not"),
          "a missing argument is refused");
  return 0;
}
