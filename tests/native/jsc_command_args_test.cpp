// The bridge's argument decoder reads arguments straight from the JavaScript
// object the page posted. Here it reads objects made by a real JavaScriptCore
// context, without a window.
#include <gtest/gtest.h>

#include <ostream>

#include <jsc/jsc.h>

#include "shell/gtk/jsc_command_args.hpp"

namespace {

using korvane::shell::gtk::adopt;
using korvane::shell::gtk::gobject_ptr;
using korvane::shell::gtk::jsc_command_args;
using korvane::shell::gtk::whole_string_of;
using nlohmann::json;
using namespace std::string_literals;

// gtest builds a new fixture object for each test, so no test sees globals or values left by
// another. The decoder is handed a bare JSCValue pointer, which is why the fixture holds the
// values.
class jsc_arguments : public testing::Test {
protected:
  /// The value of a JavaScript expression, evaluated in a fresh context of this test.
  JSCValue* value_of(const char* expression) {
    // A length of -1 tells JavaScriptCore that the expression ends at its NUL. The call returns a
    // reference that the caller must release, so it goes straight into an owning pointer. The raw
    // pointer handed back stays valid until the test ends, even when the vector grows, because
    // growing moves the owners and not the JavaScript values.
    values_.push_back(adopt(jsc_context_evaluate(context_.get(), expression, -1)));
    return values_.back().get();
  }

  /// Arguments as the bridge sees them for `expression`, the posted `args` object.
  jsc_command_args args(const char* command, const char* expression) {
    // Object literals are passed in round brackets: a bare `{ path: 1 }` at the start of a script
    // is parsed as a block with a label, and its value would be 1 and not an object.
    return jsc_command_args(command, value_of(expression));
  }

private:
  gobject_ptr<JSCContext> context_ = adopt(jsc_context_new());
  // Gains one value for each evaluation and lets go of them only with the fixture. It is declared
  // after the context, so the values are released first.
  std::vector<gobject_ptr<JSCValue>> values_;
};

// The name becomes part of the gtest test name, so it must be unique among the cases and hold only
// letters, digits and underscores.
struct string_case {
  const char* name;
  const char* args;
  std::string expected; // the decoded text, or the whole error text
  bool accepted;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `string_case`.
void PrintTo(const string_case& param, std::ostream* out) {
  *out << param.name;
}

class string_argument : public jsc_arguments, public testing::WithParamInterface<string_case> {};

TEST_P(string_argument, is_decoded_or_refused_with_the_argument_text) {
  const auto value = args("read_file", GetParam().args).string("path");
  // Checked first and fatally: `expected` means text or error depending on `accepted`, so
  // comparing after a mismatch would say nothing. The conditional reads only the side that exists,
  // as `error()` on a success is undefined behaviour.
  ASSERT_EQ(value.has_value(), GetParam().accepted) << (value ? *value : value.error());
  EXPECT_EQ(value ? *value : value.error(), GetParam().expected);
}

// Escapes have a doubled backslash so that C++ leaves them alone and JavaScript makes the
// character. The NUL row needs the explicit length 3, as a plain literal would end after `a`. `new
// String(...)` makes an object, not a primitive string, and is refused like the array. In the last
// row the arguments are themselves a string, which has no property `path`, so the answer is the
// same as for an empty object.
INSTANTIATE_TEST_SUITE_P(
    bridge_arguments, string_argument,
    testing::Values(
        string_case{"plain", "({ path: '/tmp/a b', unused: 1 })", "/tmp/a b", true},
        string_case{"non_ascii", "({ path: '日本語 😀' })", "日本語 😀", true},
        string_case{"embedded_nul", "({ path: 'a\\u0000b' })", std::string("a\0b", 3), true},
        string_case{"empty", "({ path: '' })", "", true},
        string_case{"missing", "({})", "command read_file could not read its argument `path`: missing", false},
        string_case{"undefined", "({ path: undefined })",
                    "command read_file could not read its argument `path`: missing", false},
        string_case{"null", "({ path: null })", "command read_file could not read its argument `path`: null", false},
        string_case{"number", "({ path: 3 })",
                    "command read_file could not read its argument `path`: expected a string", false},
        string_case{"boolean", "({ path: true })",
                    "command read_file could not read its argument `path`: expected a string", false},
        string_case{"string_object", "({ path: new String('/tmp/x') })",
                    "command read_file could not read its argument `path`: expected a string", false},
        string_case{"array", "({ path: ['/tmp/x'] })",
                    "command read_file could not read its argument `path`: expected a string", false},
        string_case{"lone_surrogate", "({ path: 'before\\uD800after' })",
                    "command read_file could not read its argument `path`: the text holds a lone surrogate, which "
                    "UTF-8 cannot store",
                    false},
        string_case{"trailing_lone_surrogate", "({ path: 'notes.txt\\uDC00' })",
                    "command read_file could not read its argument `path`: the text holds a lone surrogate, which "
                    "UTF-8 cannot store",
                    false},
        string_case{"arguments_not_an_object", "'path'",
                    "command read_file could not read its argument `path`: missing", false}),
    [](const testing::TestParamInfo<string_case>& param_info) { return std::string(param_info.param.name); });

TEST_F(jsc_arguments, integer_takes_only_whole_numbers) {
  EXPECT_EQ(args("shell:process.exit", "({ code: 3 })").integer("code").value(), 3);
  // JavaScript's -0 is a negative zero in floating point; it must come out as a plain 0.
  EXPECT_EQ(args("shell:process.exit", "({ code: -0 })").integer("code").value(), 0);
  // 2 ** 53 ends the range in which a double holds every whole number exactly. 2 ** 54, refused
  // below, is whole as well, so the size counts and not only the fraction.
  EXPECT_EQ(args("shell:process.exit", "({ code: 2 ** 53 })").integer("code").value(), 9007199254740992);
  // These all have the JavaScript number type, so they fail as not whole; the string '3' below
  // fails on its kind, with another text.
  for (const char* refused : {"({ code: 1.5 })", "({ code: NaN })", "({ code: Infinity })", "({ code: 2 ** 54 })"}) {
    EXPECT_EQ(args("shell:process.exit", refused).integer("code").error(),
              "command shell:process.exit could not read its argument `code`: expected a whole number")
        << refused;
  }
  EXPECT_EQ(args("shell:process.exit", "({ code: '3' })").integer("code").error(),
            "command shell:process.exit could not read its argument `code`: expected a number");
}

// 1 counts as true in a JavaScript condition, but the decoder goes by the type and does not
// convert.
TEST_F(jsc_arguments, boolean_takes_only_booleans) {
  EXPECT_TRUE(args("x", "({ flag: true })").boolean("flag").value());
  EXPECT_FALSE(args("x", "({ flag: false })").boolean("flag").value());
  EXPECT_EQ(args("x", "({ flag: 1 })").boolean("flag").error(),
            "command x could not read its argument `flag`: expected a boolean");
}

TEST_F(jsc_arguments, object_is_read_as_json_and_checks_its_kind) {
  EXPECT_EQ(
      args("save_settings", "({ settings: { theme: 'dark', fontSize: 14, list: ['a'] } })").object("settings").value(),
      json::parse(R"({"theme":"dark","fontSize":14,"list":["a"]})"));
  // NaN cannot travel as JSON: it arrives as null, as the page's JSON would have it.
  EXPECT_EQ(args("save_settings", "({ settings: { lineHeight: NaN } })").object("settings").value(),
            json::parse(R"({"lineHeight":null})"));
  // Arrays and functions are objects by JavaScript's own rules, so a bare test for an object would
  // let the first two through.
  for (const char* refused : {"({ settings: [] })", "({ settings: () => 1 })", "({ settings: 'x' })"}) {
    EXPECT_EQ(args("save_settings", refused).object("settings").error(),
              "command save_settings could not read its argument `settings`: expected an object")
        << refused;
  }
  // An object that contains itself has no finite JSON text. A literal cannot refer to itself, so a
  // function builds the object, is called at once and returns the posted arguments.
  EXPECT_EQ(args("save_settings", "(() => { const o = {}; o.self = o; return { settings: o }; })()")
                .object("settings")
                .error(),
            "command save_settings could not read its argument `settings`: not representable as JSON");
}

TEST_F(jsc_arguments, array_is_read_as_json_and_checks_its_kind) {
  EXPECT_EQ(
      args("shell:dialog.open", "({ filters: [{ name: 'Text', extensions: ['txt'] }] })").array("filters").value(),
      json::parse(R"([{"name":"Text","extensions":["txt"]}])"));
  // The kind check in the other direction: an empty object does not pass for an empty list.
  EXPECT_EQ(args("shell:dialog.open", "({ filters: {} })").array("filters").error(),
            "command shell:dialog.open could not read its argument `filters`: expected an array");
}

// The result has two layers: the outer one tells whether reading went well, the inner one whether
// there was a text. A missing or null argument is a success with an empty inner layer, while
// `string` reports both as errors. A value of the wrong kind stays an error.
TEST_F(jsc_arguments, optional_string_is_empty_when_absent_or_null) {
  EXPECT_FALSE(args("x", "({})").optional_string("title").value().has_value());
  EXPECT_FALSE(args("x", "({ title: null })").optional_string("title").value().has_value());
  EXPECT_EQ(args("x", "({ title: 'korvane' })").optional_string("title").value(), "korvane");
  EXPECT_EQ(args("x", "({ title: 7 })").optional_string("title").error(),
            "command x could not read its argument `title`: expected a string");
}

TEST_F(jsc_arguments, the_editors_text_keeps_its_length_with_each_lone_surrogate_made_a_replacement_character) {
  constexpr const char* replacement = "\xEF\xBF\xBD";
  const struct {
    const char* args;
    std::string text;
  } cases[] = {
      {"({ text: 'a😀b' })", "a😀b"},
      {"({ text: 'a\\uD800b' })", "a"s + replacement + "b"},
      {"({ text: '\\uDC00' })", replacement},
      {"({ text: 'end \\uD83D' })", "end "s + replacement},
      {"({ text: '\\uDE00\\uD83D' })", replacement + std::string(replacement)},
  };
  for (const auto& sample : cases) {
    EXPECT_EQ(args("replace_document", sample.args).editor_text("text"), sample.text) << sample.args;
  }
  EXPECT_EQ(args("replace_document", "({ text: 3 })").editor_text("text").error(),
            "command replace_document could not read its argument `text`: expected a string");
  // Any other text argument still refuses one.
  EXPECT_FALSE(args("write_file", "({ content: 'a\\uD800b' })").string("content").has_value());
}

TEST_F(jsc_arguments, a_json_argument_holding_a_lone_surrogate_reads_it_as_a_replacement_character) {
  EXPECT_EQ(args("change_document", "({ changes: [1, [0, 'x\\uD83D', '\\uDE00y', '😀'], 2] })").array("changes"),
            json::parse(R"([1, [0, "x\ufffd", "\ufffdy", "😀"], 2])"));
  // C++ turns the four backslashes into two and JavaScript turns those into one, so the value
  // holds a real backslash followed by `uD800`. That is ordinary text and must survive, while the
  // key ends in a real half and is changed.
  EXPECT_EQ(args("x", "({ o: { 'k\\uD800': '\\\\uD800 is six characters' } })").object("o"),
            json::parse(R"({"k\ufffd": "\\uD800 is six characters"})"));
}

TEST(lone_surrogate_escapes, only_escapes_of_half_a_pair_are_replaced) {
  const struct {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
      {R"(["\uD83D"])", R"(["\ufffd"])"},
      {R"(["\ude00\ud83d"])", R"(["\ufffd\ufffd"])"},
      {R"(["a\ud83dz"])", R"(["a\ufffdz"])"},
      {R"(["\\ud83d"])", R"(["\\ud83d"])"},
      {R"(["\\\ud83d"])", R"(["\\\ufffd"])"},
      {R"(["\u00e9\n\ud800"])", R"(["\u00e9\n\ufffd"])"},
  };
  for (const auto& sample : cases) {
    // The function edits its argument in place, so it gets a copy and the sample stays whole for
    // the failure message.
    std::string text = sample.json;
    korvane::shell::replace_lone_surrogate_escapes(text);
    EXPECT_EQ(text, sample.expected) << sample.json;
  }
}

// A name with half a pair yields nothing at all, so it cannot match `read_file`. A NUL is valid
// text and has to be kept: 4 + 1 + 4 = 9 characters.
TEST_F(jsc_arguments, a_command_name_with_a_lone_surrogate_is_not_read_as_a_shorter_name) {
  EXPECT_EQ(whole_string_of(value_of("'read_file'")), "read_file");
  EXPECT_FALSE(whole_string_of(value_of("'read_file\\uD800'")).has_value());
  EXPECT_EQ(whole_string_of(value_of("'read\\u0000file'")), std::string("read\0file", 9));
}

} // namespace
