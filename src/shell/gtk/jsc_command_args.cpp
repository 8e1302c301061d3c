/*
 * Reads a command's arguments out of a JavaScript object and turns them into C++ values, or into
 * an error that names the command and the argument. Required arguments pass through one presence
 * check, then a type check, then a conversion. Strings are fetched as bytes plus their JavaScript
 * length, and comparing the two lengths reveals text that was cut off in conversion. Objects and
 * arrays are serialised to JSON and parsed again.
 */
#include "shell/gtk/jsc_command_args.hpp"

namespace korvane::shell::gtk {

namespace {

/// UTF-16 code units needed for UTF-8 text: one per character, two for those
/// beyond the Basic Multilingual Plane (whose UTF-8 form has four bytes).
std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char byte : utf8) {
    const auto value = static_cast<unsigned char>(byte);
    // Continuation bytes (binary 10xxxxxx) are skipped, so only the first byte of a character
    // counts. An accented letter of two bytes, a euro sign of three and an emoji of four give 1 +
    // 1 + 2 = 4 units.
    if ((value & 0xC0) != 0x80) {
      units += value >= 0xF0 ? 2 : 1;
    }
  }
  return units;
}

/// The JavaScript string `text` with every lone surrogate made U+FFFD: as long in
/// UTF-16 units, and UTF-8 can hold it.
gobject_ptr<JSCValue> well_formed(JSCValue* text) {
  // The helper function has to be made in the context the string belongs to. Replacing a lone
  // surrogate swaps one unit for one unit, so the length check in `whole_text` holds for the
  // result.
  auto make_well_formed = adopt(jsc_context_evaluate(jsc_value_get_context(text), "(text) => text.toWellFormed()", -1));
  return adopt(jsc_value_function_call(make_well_formed.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
}

/// The length of a JavaScript string in UTF-16 code units, as the page sees it.
std::size_t js_length(JSCValue* text) {
  auto length_of = adopt(jsc_context_evaluate(jsc_value_get_context(text), "(text) => text.length", -1));
  auto length = adopt(jsc_value_function_call(length_of.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
  return static_cast<std::size_t>(jsc_value_to_double(length.get()));
}

} // namespace

js_string_bytes bytes_of(JSCValue* value) {
  return js_string_bytes{gbytes_ptr(jsc_value_to_string_as_bytes(value)), js_length(value)};
}

std::optional<std::string> whole_text(const js_string_bytes& bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.bytes.get(), &size));
  // An empty GBytes may give a null data pointer, so the view is built without it. An empty string
  // then compares 0 with 0 and is accepted.
  const std::string_view text = size == 0 ? std::string_view() : std::string_view(data, size);
  // Conversion stops at a lone surrogate, which leaves fewer units than the page saw. For "ab", a
  // lone surrogate and "cd" the JavaScript length is 5 but the bytes hold only 2 units, so the
  // text is refused instead of being returned truncated.
  if (utf16_length(text) != bytes.js_length) {
    return std::nullopt;
  }
  return std::string(text);
}

std::optional<std::string> whole_string_of(JSCValue* value) {
  return whole_text(bytes_of(value));
}

// The arguments are only borrowed from the caller, so a reference is added to keep them alive with
// this object. g_object_ref does not accept null, hence the check.
jsc_command_args::jsc_command_args(std::string command, JSCValue* args)
    : command_(std::move(command)), args_(args != nullptr ? retain(args) : nullptr) {}

// Returns null only when there is no argument object to look in; a key the object lacks comes back
// as a JavaScript undefined value. Callers therefore test for both.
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
  // With exceptions turned off, a failed parse gives a discarded value, which is tested below.
  auto result = nlohmann::json::parse(json.get(), nullptr, false);
  if (result.is_discarded()) {
    // Text from the editor may hold half a surrogate pair, which JSON writes as an escape
    // that UTF-8 cannot take: it is read as U+FFFD, as the editor's text is.
    std::string text(json.get());
    replace_lone_surrogate_escapes(text);
    result = nlohmann::json::parse(text, nullptr, false);
  }
  if (result.is_discarded()) {
    return std::unexpected(argument_error(command_, key, "not representable as JSON"));
  }
  return result;
}

std::expected<js_string_bytes, std::string> jsc_command_args::string_bytes(std::string_view key,
                                                                           bool well_formed_only) const {
  auto value = present(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!jsc_value_is_string(value->get())) {
    return std::unexpected(argument_error(command_, key, "expected a string"));
  }
  // The temporary that `well_formed` returns lives until the end of this whole expression, so its
  // raw pointer stays valid while the bytes and length are read.
  return bytes_of(well_formed_only ? well_formed(value->get()).get() : value->get());
}

std::expected<std::string, std::string> jsc_command_args::editor_text(std::string_view key) const {
  auto text = string(key);
  if (text) {
    return text;
  }
  // `string` refused the argument; only one that held a lone surrogate reads well formed.
  auto mended = string_bytes(key, true);
  // A missing argument or one that is not a string fails this second read too, and that error is
  // the one returned.
  if (!mended) {
    return std::unexpected(std::move(mended.error()));
  }
  return checked_text(key, *mended);
}

std::expected<std::string, std::string> jsc_command_args::checked_text(std::string_view key,
                                                                       const js_string_bytes& bytes) const {
  auto text = whole_text(bytes);
  if (!text) {
    return std::unexpected(argument_error(command_, key, "the text holds a lone surrogate, which UTF-8 cannot store"));
  }
  return std::move(*text);
}

std::expected<std::string, std::string> jsc_command_args::string(std::string_view key) const {
  auto bytes = string_bytes(key);
  if (!bytes) {
    return std::unexpected(std::move(bytes.error()));
  }
  return checked_text(key, *bytes);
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
  // A plain cast would drop fractions and is undefined for NaN or values beyond 64 bits, so the
  // double is handed over unconverted.
  return whole_number(command_, key, jsc_value_to_double(value->get()));
}

std::expected<nlohmann::json, std::string> jsc_command_args::object(std::string_view key) const {
  auto value = present(key);
  if (!value) {
    return std::unexpected(value.error());
  }
  // Arrays and functions are objects in JavaScript as well, so they have to be ruled out by name.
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
  // Absent, undefined and null all mean "not given" and succeed with an empty optional. Any other
  // value goes through `string`, so a number here is still an error.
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
