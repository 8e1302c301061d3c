/*
 * Converts the settings record from and to JSON. File text goes through `parse_settings_file` and
 * a record from the page through `decode_sent_settings`; both end in `decode_settings`, which
 * walks `settings_fields` and has a `field_reader` check and store each value. `settings_to_json`
 * walks the same list the other way. Failures come back as texts, and no save limits are applied
 * here.
 */
#include "commands/settings.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <variant>

#include "commands/settings_fields.hpp"

namespace korvane::commands {

namespace {

using nlohmann::json;

/// Narrows a JSON number to the 32-bit field; a magnitude beyond its range becomes
/// an infinity of that sign, as a 32-bit float reads it (a plain cast would be undefined).
float to_float(double value) {
  // NaN fails this comparison and passes through the cast as NaN; 1e39 is above the float maximum
  // and becomes infinity.
  if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

// Reads the fields of one object, one overload per kind of field, keeping the
// first failure.
class field_reader {
public:
  // Keeps a reference only, so the object must outlive the reader.
  explicit field_reader(const json& object) : object_(object) {}

  // The overloads share one pattern: `find` gives null for an absent key or after an earlier
  // failure, and the field then keeps the value it had.
  void read(const char* key, std::string& field, bool required) {
    if (const json* value = find(key, required); value != nullptr) {
      if (!value->is_string()) {
        return fail(key, "a string");
      }
      field = value->get<std::string>();
    }
  }

  void read(const char* key, bool& field, bool required) {
    if (const json* value = find(key, required); value != nullptr) {
      if (!value->is_boolean()) {
        return fail(key, "a boolean");
      }
      field = value->get<bool>();
    }
  }

  void read(const char* key, std::uint32_t& field, bool required) {
    if (const json* value = find(key, required); value != nullptr) {
      constexpr auto max = std::numeric_limits<std::uint32_t>::max();
      // A number written with a point is stored as floating, so 14.0 is refused although it is
      // whole; -1 and 4294967296 fail the range tests.
      const bool in_range = value->is_number_unsigned() ? value->get<std::uint64_t>() <= max
                            : value->is_number_integer()
                                ? value->get<std::int64_t>() >= 0 && value->get<std::int64_t>() <= std::int64_t{max}
                                : false;
      if (!in_range) {
        return fail(key, "an integer from 0 to 4294967295");
      }
      field = static_cast<std::uint32_t>(value->get<std::uint64_t>());
    }
  }

  void read(const char* key, float& field, bool required) {
    if (const json* value = find(key, required); value != nullptr) {
      if (!value->is_number()) {
        return fail(key, "a number");
      }
      field = to_float(value->get<double>());
    }
  }

  void read(const char* key, std::vector<std::string>& field, bool required) {
    if (const json* value = find(key, required); value != nullptr) {
      if (!value->is_array()) {
        return fail(key, "an array of strings");
      }
      // Items gather in a local list, so one that is not a string leaves the field untouched.
      std::vector<std::string> items;
      for (const json& item : *value) {
        if (!item.is_string()) {
          return fail(key, "an array of strings");
        }
        items.push_back(item.get<std::string>());
      }
      field = std::move(items);
    }
  }

  [[nodiscard]] const std::string& error() const { return error_; }

private:
  const json* find(const char* key, bool required) {
    // An empty `error_` means no failure so far. Once it is set, later reads do nothing, which
    // keeps the first error without the caller having to stop its walk.
    if (!error_.empty()) {
      return nullptr;
    }
    const auto it = object_.find(key);
    if (it == object_.end()) {
      if (required) {
        error_ = std::string("missing field `") + key + "`";
      }
      return nullptr;
    }
    return &*it;
  }

  void fail(const char* key, const char* expected) {
    error_ = std::string("invalid value for `") + key + "`: expected " + expected;
  }

  const json& object_;
  std::string error_;
};

// A float as the double whose shortest decimal form is the float's own, so that
// the page sees 1.1 rather than 1.100000023841858.
double as_shortest_double(float value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  // The plain widening is the fallback: `from_chars` leaves `result` alone when it cannot convert.
  double result = value;
  std::from_chars(buffer, written.ptr, result);
  return result;
}

template <typename Value> json sent_value(const Value& value) {
  return json(value);
}

// Being no template, this overload wins for a float; the template above would widen it directly
// and show the extra digits.
json sent_value(float value) {
  return as_shortest_double(value);
}

} // namespace

std::expected<settings, std::string> decode_settings(const json& object) {
  if (!object.is_object()) {
    return std::unexpected(std::string("expected an object"));
  }
  // Starts from the defaults, which is what an absent optional field keeps.
  settings record;
  field_reader reader(object);
  for (const settings_field& field : settings_fields) {
    // The member's type picks the `read` overload, so a new kind of field needs an overload there
    // as well as a place in the variant.
    std::visit([&](auto member) { reader.read(field.key, record.*member, field.required); }, field.member);
  }
  if (!reader.error().empty()) {
    return std::unexpected(reader.error());
  }
  // Catches both an infinity made by `to_float` and the NaN that `decode_sent_settings` puts in.
  if (!std::isfinite(record.line_height)) {
    record.line_height = settings{}.line_height;
  }
  return record;
}

std::expected<settings, std::string> decode_sent_settings(json object) {
  // Null would fail the number check in `read`, while NaN counts as a number and ends as 1.6. On a
  // value that is not an object `find` gives `end()`, so `decode_settings` gets to report it.
  if (const auto line_height = object.find("lineHeight"); line_height != object.end() && line_height->is_null()) {
    *line_height = std::numeric_limits<double>::quiet_NaN();
  }
  return decode_settings(object);
}

std::expected<settings, std::string> parse_settings_file(std::string_view text) {
  // The reader skips one leading byte-order mark, as editors that add one expect. It
  // keeps the last of two equal keys; the file counts as unreadable instead.
  std::set<std::string> seen;
  bool repeated = false;
  const json::parser_callback_t watch_keys = [&](int depth, json::parse_event_t event, json& parsed) {
    // Depth 1 means the keys of the outermost object; repeats inside nested values are not
    // counted. With `tabSize` given twice, the second insert fails and sets the flag.
    if (event == json::parse_event_t::key && depth == 1 && !seen.insert(parsed.get<std::string>()).second) {
      repeated = true;
    }
    // True keeps the value; the callback only watches and filters nothing out.
    return true;
  };
  // With exceptions off, malformed text, empty text or anything after the first value gives a
  // discarded value, which must be tested before use.
  const json document = json::parse(text, watch_keys, false);
  if (document.is_discarded()) {
    return std::unexpected(std::string("not a JSON document"));
  }
  if (repeated) {
    return std::unexpected(std::string("a key occurs twice"));
  }
  return decode_settings(document);
}

json settings_to_json(const settings& record) {
  json object = json::object();
  for (const settings_field& field : settings_fields) {
    // `record.*member` has the field's own type, so only the float takes the shortest-decimal
    // path.
    std::visit([&](auto member) { object[field.key] = sent_value(record.*member); }, field.member);
  }
  return object;
}

} // namespace korvane::commands
