// The settings store: reading the file strictly, normalizing and writing it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <limits>
#include <regex>
#include <set>

#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::as_unprivileged_user;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::in_child;
using korvane::testing_support::put_file;
using nlohmann::json;

// The record every unusable file yields, field by field.
const json default_record = {{"theme", "dark"},     {"fontSize", 14},      {"fontFamily", "monospace"},
                             {"lineNumbers", true}, {"wordWrap", false},   {"language", ""},
                             {"uiRadius", 6},       {"windowRadius", 8},   {"uiOpacity", 100},
                             {"lineHeight", 1.6},   {"cursorBlink", true}, {"recentFiles", json::array()},
                             {"tabSize", 4},        {"showTabs", false},   {"showLineEndings", false}};

// The five keys a file cannot do without. Each value differs from the default record, so an answer
// that fell back to the defaults cannot pass for one that was read.
const json required_only = {
    {"theme", "light"}, {"fontSize", 20}, {"fontFamily", "Fira Code"}, {"lineNumbers", false}, {"wordWrap", true}};

// Takes the base by value, so the shared constants stay as they are. A change replaces the whole
// value of its key, lists included, and adds the key if it is absent.
json with(json base, const json& changes) {
  for (const auto& [key, value] : changes.items()) {
    base[key] = value;
  }
  return base;
}

// Erasing a key that is absent changes nothing, so a misspelt key would silently give back the
// full record.
json without(json base, const std::string& key) {
  base.erase(key);
  return base;
}

// Counting starts at 1: the stem "/doc" with a count of 12 gives "/doc1" to "/doc12".
std::vector<std::string> numbered(const char* stem, int count) {
  std::vector<std::string> paths;
  for (int i = 1; i <= count; ++i) {
    paths.push_back(stem + std::to_string(i));
  }
  return paths;
}

// The unit may be several bytes long, so the result is measured in units: 4,095 times a four-byte
// character is 16,380 bytes.
std::string repeated(const std::string& unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += unit;
  }
  return text;
}

class settings_store : public command_test {
protected:
  // A failed read marks the test as failed and gives null, so the comparison that follows fails as
  // well instead of reading a missing value.
  json stored() {
    const auto answer = run("get_settings");
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(json());
  }
  // Hands back the raw result, since callers look at three outcomes: null for a plain save, an
  // object naming a kept copy, or an error text.
  korvane::shell::command_result save(const json& record) { return run("save_settings", json{{"settings", record}}); }
};

TEST_F(settings_store, no_file_answers_the_default_record) {
  EXPECT_EQ(stored(), default_record);
  // Reading must not create the folder; only a save may leave something on disk.
  EXPECT_FALSE(fs::exists(config_dir()));
}

// The file is held as raw text because a json value could not express repeated keys, a byte-order
// mark or white space after the object.
struct readable_case {
  const char* name;
  std::string text;
  json expected;
};

std::vector<readable_case> readable_cases() {
  // What a file with only the required keys must yield: its own five values and the defaults for
  // the other ten. Reading does not clamp, so 200 stays 200, but a line height of 1e39, too large
  // for a float, becomes 1.6 without costing the other fields. Where a sample needs a repeated
  // key, substr(1) drops the opening brace so that raw text can be put in front.
  const json full = with(default_record, required_only);
  return {
      {"only_required_keys", required_only.dump(), full},
      {"extra_key_ignored", with(required_only, {{"future", {{"a", 1}}}}).dump(), full},
      {"repeat_inside_an_ignored_value", R"({"x":{"k":1,"k":2},)" + required_only.dump().substr(1), full},
      {"largest_unsigned", with(required_only, {{"fontSize", 4294967295u}}).dump(),
       with(full, {{"fontSize", 4294967295u}})},
      {"zero", with(required_only, {{"tabSize", 0}}).dump(), with(full, {{"tabSize", 0}})},
      {"hand_edited_values_unclamped", with(required_only, {{"fontSize", 200}, {"lineHeight", 9.5}}).dump(),
       with(full, {{"fontSize", 200}, {"lineHeight", 9.5}})},
      {"integer_line_height", with(required_only, {{"lineHeight", 2}}).dump(), with(full, {{"lineHeight", 2.0}})},
      {"line_height_as_float", with(required_only, {{"lineHeight", 1.1}}).dump(), with(full, {{"lineHeight", 1.1}})},
      {"trailing_white_space", required_only.dump() + " \n\t", full},
      // An editor that saves UTF-8 with a byte-order mark must not cost every preference.
      {"byte_order_mark", "\xEF\xBB\xBF" + required_only.dump(2), full},
      {"line_height_beyond_a_float", with(required_only, {{"lineHeight", 1e39}}).dump(), full},
      {"negative_line_height_beyond_a_float", with(required_only, {{"lineHeight", -1e39}}).dump(), full},
      {"every_field",
       with(default_record, {{"language", "ja"}, {"recentFiles", {"/a", "/b"}}, {"showTabs", true}}).dump(2),
       with(default_record, {{"language", "ja"}, {"recentFiles", {"/a", "/b"}}, {"showTabs", true}})},
  };
}

TEST_F(settings_store, a_usable_file_is_answered_unchanged) {
  for (const auto& sample : readable_cases()) {
    SCOPED_TRACE(sample.name);
    // Each sample overwrites the previous one under the same fixture, so the store has to read the
    // file anew at every request; an answer remembered from an earlier sample would not match.
    put_file(settings_file(), sample.text);
    EXPECT_EQ(stored(), sample.expected);
  }
}

// One fault anywhere makes the whole file unusable. The bounds sit right next to accepted values:
// 4294967296 is one above the largest 32-bit number, and 1e400 exceeds a double where 1e39 exceeds
// only a float. An integer field refuses 4.0, though the line height accepts 2. The truncated
// sample stops after 30 characters, in the middle of the key "fontSize".
std::vector<std::pair<std::string, std::string>> unusable_files() {
  std::vector<std::pair<std::string, std::string>> files = {
      {"garbage", "not json at all"},
      {"empty", ""},
      {"truncated", required_only.dump().substr(0, 30)},
      {"not_utf8", R"({"theme":"caf)"
                   "\xE9"
                   R"(","fontSize":14,"fontFamily":"m","lineNumbers":true,"wordWrap":false})"},
      {"repeated_key", R"({"theme":"a","theme":"b",)" + without(required_only, "theme").dump().substr(1)},
      {"repeated_optional_key", R"({"tabSize":2,"tabSize":3,)" + required_only.dump().substr(1)},
      {"trailing_text", required_only.dump() + " x"},
      {"second_object", required_only.dump() + required_only.dump()},
      {"two_byte_order_marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + required_only.dump()},
      {"byte_order_mark_after_white_space", " \xEF\xBB\xBF" + required_only.dump()},
      {"array", json::array({required_only}).dump()},
      {"negative", with(required_only, {{"fontSize", -1}}).dump()},
      {"above_32_bits", with(required_only, {{"uiRadius", 4294967296u}}).dump()},
      {"beyond_double_range", R"({"theme":"a","fontSize":14,"fontFamily":"m","lineNumbers":true,"wordWrap":false,)"
                              R"("lineHeight":1e400})"},
      {"fraction", with(required_only, {{"fontSize", 14.5}}).dump()},
      {"integer_written_as_float", with(required_only, {{"tabSize", 4.0}}).dump()},
      {"null_optional", with(required_only, {{"language", nullptr}}).dump()},
      // A value of the wrong type costs the whole file, as any other fault does.
      {"string_for_number", with(required_only, {{"lineHeight", "1.6"}}).dump()},
      {"string_for_integer", with(required_only, {{"fontSize", "14"}}).dump()},
      {"boolean_for_integer", with(required_only, {{"tabSize", true}}).dump()},
      {"number_for_text", with(required_only, {{"theme", 3}}).dump()},
      {"number_for_optional_text", with(required_only, {{"language", 5}}).dump()},
      {"string_for_boolean", with(required_only, {{"wordWrap", "true"}}).dump()},
      {"number_for_boolean", with(required_only, {{"showTabs", 1}}).dump()},
      {"object_for_list", with(required_only, {{"recentFiles", json::object()}}).dump()},
      {"path_not_a_string", with(required_only, {{"recentFiles", {"/a", 3}}}).dump()},
      {"list_not_an_array", with(required_only, {{"recentFiles", "/a"}}).dump()},
  };
  // Adds one file per required key, such as "missing_theme", so a key added to required_only is
  // covered without a new entry here.
  for (const auto& [key, value] : required_only.items()) {
    files.emplace_back("missing_" + key, without(required_only, key).dump());
  }
  return files;
}

TEST_F(settings_store, an_unusable_file_answers_the_defaults_and_stays_untouched) {
  for (const auto& [name, text] : unusable_files()) {
    SCOPED_TRACE(name);
    put_file(settings_file(), text);
    EXPECT_EQ(stored(), default_record);
    // Reading neither repairs nor removes a bad file: its bytes are still the user's work, and a
    // later save needs them for the copy it keeps aside.
    EXPECT_EQ(file_bytes(settings_file()), text);
  }
}

TEST_F(settings_store, a_line_height_beyond_a_float_reaches_the_page_as_a_number_it_can_send_back) {
  // 3.5e38 lies just above the largest float, about 3.4e38, yet is an ordinary double, so the JSON
  // itself parses.
  put_file(settings_file(), with(required_only, {{"lineHeight", 3.5e38}}).dump());
  const json answered = stored();
  EXPECT_EQ(answered["lineHeight"], 1.6);
  EXPECT_NE(answered.dump().find("\"lineHeight\":1.6,"), std::string::npos) << answered.dump();
  // The answer goes back whole, as the page sends it. An infinity would have been written as null
  // in JSON and lost its value on the way.
  ASSERT_TRUE(save(with(answered, {{"fontSize", 30}})).has_value());
  EXPECT_EQ(stored(), with(answered, {{"fontSize", 30}}));
}

TEST_F(settings_store, a_line_height_that_is_not_a_number_is_saved_as_the_default) {
  // The page's NaN and infinities cross the bridge as null.
  ASSERT_TRUE(save(with(required_only, {{"lineHeight", 2.5}})).has_value());
  // The 2.5 saved before makes the outcome clear: null turns into the default 1.6 and does not
  // keep the earlier value. The new font size shows that the rest of the record was saved too.
  const auto answer = save(with(required_only, {{"lineHeight", nullptr}, {"fontSize", 30}}));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_NE(file_bytes(settings_file()).value_or("").find("\n  \"lineHeight\": 1.6,\n"), std::string::npos);
  EXPECT_EQ(stored()["fontSize"], 30);
}

// Opening a pipe for reading can wait forever for a writer, and a device such as /dev/zero never
// ends, so a plain read of either would hang or fill the memory.
TEST_F(settings_store, a_settings_file_that_is_not_a_regular_file_answers_the_defaults_at_once) {
  fs::create_directories(config_dir());
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"pipe", [&] { ASSERT_EQ(::mkfifo(settings_file().c_str(), 0600), 0); }},
      {"link_to_an_endless_device", [&] { fs::create_symlink("/dev/zero", settings_file()); }},
      {"folder", [&] { fs::create_directory(settings_file()); }},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    // Clears what the previous case made, since creating the next one fails while the name is
    // taken. For a link this removes the link and not its target.
    fs::remove_all(settings_file());
    sample.make();
    const auto answer = in_child([&]() -> std::string {
      // Caps the address space at 2 GiB, so an endless read fails early instead of exhausting the
      // machine. The limit holds for a whole process and a lowered hard limit cannot be raised
      // again without privilege, which is why it is set inside in_child and not in the test body.
      const rlimit memory{std::uint64_t{1} << 31, std::uint64_t{1} << 31};
      ::setrlimit(RLIMIT_AS, &memory);
      const auto record = run("get_settings");
      // The result comes back as text, so the record is dumped here and compared with the dump of
      // the defaults.
      return record ? record->dump() : record.error();
    });
    EXPECT_EQ(answer, default_record.dump());
  }
}

TEST_F(settings_store, a_settings_file_beyond_its_bound_answers_the_defaults) {
  // The largest record a save writes (ten recent paths of 4,095 four-byte
  // characters) is far inside the bound.
  const std::vector<std::string> longest_paths(10, repeated("\xF0\x9F\x98\x80", 4095));
  const json largest = with(required_only, {{"recentFiles", longest_paths}});
  // Ten paths of 4,095 characters at four bytes each are 163,800 bytes, plus a little JSON around
  // them.
  put_file(settings_file(), largest.dump(2));
  EXPECT_EQ(stored(), with(default_record, largest));
  // White space after the object is allowed, as the readable cases show, so the mebibyte of blanks
  // can make this file unusable only by its size.
  put_file(settings_file(), required_only.dump() + std::string(std::size_t{1024} * 1024, ' '));
  EXPECT_EQ(stored(), default_record);
}

// A json object keeps its keys sorted by name, so the order expected below has to come from the
// writer and not from this record.
TEST_F(settings_store, the_file_is_written_byte_for_byte_in_field_order) {
  const json record = {{"theme", "custom"},    {"fontSize", 16},       {"fontFamily", "Cascadia \"Code\""},
                       {"lineNumbers", false}, {"wordWrap", true},     {"language", "ja"},
                       {"uiRadius", 4},        {"windowRadius", 10},   {"uiOpacity", 85},
                       {"lineHeight", 2},      {"cursorBlink", false}, {"recentFiles", {"C:\\docs\\a.txt", "/b"}},
                       {"tabSize", 2},         {"showTabs", true},     {"showLineEndings", true},
                       {"ignored", 1}};
  ASSERT_TRUE(save(record).has_value());
  // Pins the format: two spaces of indent, a line height of 2 written as 2.0, the unknown key left
  // out and no line break at the end.
  EXPECT_EQ(file_bytes(settings_file()), R"({
  "theme": "custom",
  "fontSize": 16,
  "fontFamily": "Cascadia \"Code\"",
  "lineNumbers": false,
  "wordWrap": true,
  "language": "ja",
  "uiRadius": 4,
  "windowRadius": 10,
  "uiOpacity": 85,
  "lineHeight": 2.0,
  "cursorBlink": false,
  "recentFiles": [
    "C:\\docs\\a.txt",
    "/b"
  ],
  "tabSize": 2,
  "showTabs": true,
  "showLineEndings": true
})");
  EXPECT_EQ(stored(), without(record, "ignored"));
}

TEST_F(settings_store, defaults_are_written_with_an_empty_list) {
  ASSERT_TRUE(save(required_only).has_value());
  const auto text = file_bytes(settings_file()).value_or("");
  // The line break and indent in front and the comma behind make this match one complete line, so
  // 1.60000002 would not pass for 1.6.
  EXPECT_NE(text.find("\n  \"lineHeight\": 1.6,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"recentFiles\": [],\n"), std::string::npos) << text;
  EXPECT_FALSE(text.ends_with("\n"));
}

// The value is checked twice because json compares numbers by value: 3 and 3.0 are equal there,
// and only written_text can tell that the file says "3.0".
struct limit_case {
  const char* key;
  json sent;
  json written;
  const char* written_text;
};

// Values on a limit stay and values beyond it move to it: 8 to 72 for the font size, 1 to 8 for
// the tab size, at most 20 and 24 for the radii, 1.0 to 3.0 for the line height. The opacity is
// stored as sent. A line height of 1e39 is not clamped to 3.0 but replaced by the default.
const limit_case limit_cases[] = {
    {"fontSize", 6, 8, "8"},
    {"fontSize", 8, 8, "8"},
    {"fontSize", 72, 72, "72"},
    {"fontSize", 100, 72, "72"},
    {"fontSize", 0, 8, "8"},
    {"tabSize", 0, 1, "1"},
    {"tabSize", 12, 8, "8"},
    {"tabSize", 3, 3, "3"},
    {"uiRadius", 40, 20, "20"},
    {"uiRadius", 20, 20, "20"},
    {"windowRadius", 40, 24, "24"},
    {"windowRadius", 0, 0, "0"},
    {"uiOpacity", 5, 5, "5"},
    {"uiOpacity", 4294967295u, 4294967295u, "4294967295"},
    {"lineHeight", 0.5, 1.0, "1.0"},
    {"lineHeight", 5, 3.0, "3.0"},
    {"lineHeight", 1.1, 1.1, "1.1"},
    {"lineHeight", 1.6, 1.6, "1.6"},
    {"lineHeight", 2.25, 2.25, "2.25"},
    {"lineHeight", 1e39, 1.6, "1.6"},
};

TEST_F(settings_store, save_applies_the_limits) {
  for (const auto& sample : limit_cases) {
    SCOPED_TRACE(std::string(sample.key) + " " + sample.sent.dump());
    ASSERT_TRUE(save(with(required_only, {{sample.key, sample.sent}})).has_value());
    const auto text = file_bytes(settings_file()).value_or("");
    // The comma fits every key in the table, but would not fit showLineEndings, which is written
    // last and has none.
    const std::string line = std::string("\n  \"") + sample.key + "\": " + sample.written_text + ",\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(stored()[sample.key], sample.written);
  }
}

TEST_F(settings_store, line_height_reaches_the_page_in_its_short_form) {
  ASSERT_TRUE(save(with(required_only, {{"lineHeight", 1.1}})).has_value());
  const json answer = stored();
  EXPECT_EQ(answer["lineHeight"].get<double>(), 1.1);
  // A float 1.1 widened to a double would print as 1.10000002384..., so the dumped text is checked
  // as well. The comma is there because keys are dumped in sorted order and lineNumbers follows.
  EXPECT_NE(answer.dump().find("\"lineHeight\":1.1,"), std::string::npos) << answer.dump();
}

struct recent_case {
  const char* name;
  std::vector<std::string> sent;
  std::vector<std::string> written;
};

// Empty and repeated paths go first, the earliest of each repeat keeping its place, and only then
// is the list cut to ten.
std::vector<recent_case> recent_cases() {
  const std::vector<std::string> twelve = numbered("/doc", 12);
  const std::vector<std::string> first_ten(twelve.begin(), twelve.begin() + 10);
  // Sixteen entries of which twelve are distinct. Cutting to ten before dropping would leave only
  // "/doc1" to "/doc6"; dropping first leaves "/doc1" to "/doc10".
  std::vector<std::string> duplicates_then_many = {"/doc1", "/doc1", "", "/doc2"};
  const auto more = numbered("/doc", 12);
  duplicates_then_many.insert(duplicates_then_many.end(), more.begin(), more.end());
  // A path may have 4,095 characters, however many bytes they take: 4,095 times é is 8,190 bytes
  // and stays, while 4,096 letters are too many. A path that is too long is dropped, not
  // shortened.
  return {
      {"empty_and_repeated_dropped", {"x", "", "y", "x", "z"}, {"x", "y", "z"}},
      {"letter_case_counts", {"/A", "/a", "/A"}, {"/A", "/a"}},
      {"first_ten_kept", twelve, first_ten},
      {"limit_applies_after_dropping", duplicates_then_many, first_ten},
      {"length_in_scalar_values",
       {repeated("a", 4096), repeated("a", 4095), repeated("\xC3\xA9", 4095), repeated("\xF0\x9F\x98\x80", 4096)},
       {repeated("a", 4095), repeated("\xC3\xA9", 4095)}},
  };
}

TEST_F(settings_store, recent_files_are_normalized_on_save) {
  for (const auto& sample : recent_cases()) {
    SCOPED_TRACE(sample.name);
    ASSERT_TRUE(save(with(required_only, {{"recentFiles", sample.sent}})).has_value());
    EXPECT_EQ(stored()["recentFiles"], json(sample.written));
  }
}

TEST_F(settings_store, a_hand_edited_value_is_answered_then_clamped_by_the_next_save) {
  put_file(settings_file(), with(required_only, {{"fontSize", 200}}).dump());
  const json answered = stored();
  EXPECT_EQ(answered["fontSize"], 200);
  // Sending back the answer unchanged is enough to bring 200 down to 72, because the limits belong
  // to saving and not to reading.
  ASSERT_TRUE(save(answered).has_value());
  EXPECT_EQ(stored()["fontSize"], 72);
}

TEST_F(settings_store, a_record_that_does_not_decode_is_rejected_before_writing) {
  put_file(settings_file(), "previous");
  // The messages are compared in full, with the command, the argument and the field at fault. Null
  // is refused for the theme, although the line height accepts it.
  const std::pair<json, const char*> bad_records[] = {
      {without(required_only, "wordWrap"),
       "command save_settings could not read its argument `settings`: missing field `wordWrap`"},
      {with(required_only, {{"fontSize", -3}}),
       "command save_settings could not read its argument `settings`: "
       "invalid value for `fontSize`: expected an integer from 0 to 4294967295"},
      {with(required_only, {{"recentFiles", {1}}}),
       "command save_settings could not read its argument `settings`: invalid value for `recentFiles`: expected an "
       "array of strings"},
      {with(required_only, {{"theme", nullptr}}),
       "command save_settings could not read its argument `settings`: invalid value for `theme`: expected a string"},
  };
  for (const auto& [record, text] : bad_records) {
    SCOPED_TRACE(record.dump());
    const auto answer = save(record);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), text);
    // "previous" is itself unreadable as settings, so a save that got past decoding would have
    // replaced it or set it aside.
    EXPECT_EQ(file_bytes(settings_file()), "previous");
  }
}

TEST_F(settings_store, save_failures_answer_the_system_text) {
  // A regular file takes the place of the folder, so no settings file can be created below it and
  // the system reports error 20.
  put_file(config_dir(), "a file where the folder belongs");
  const auto answer = save(required_only);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Not a directory (os error 20)");
  EXPECT_EQ(file_bytes(config_dir()), "a file where the folder belongs");
}

// A folder is listed in no particular order, so the names go into a set that can be compared
// whole. Leftover temporaries would be listed too, which makes each comparison also a check that
// none remain.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST_F(settings_store, an_unreadable_file_is_kept_aside_before_the_first_save_writes_over_it) {
  const std::string first_typo = R"({"theme": "light", "fontSize": 20,})";
  put_file(settings_file(), first_typo);
  EXPECT_EQ(stored(), default_record);
  const auto answer = save(required_only);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // The answer names the copy so that the page can tell the user where the old text went.
  EXPECT_EQ(*answer, json({{"keptUnreadableAs", "settings.json.broken"}}));
  EXPECT_EQ(file_bytes(config_dir() / "settings.json.broken"), first_typo);
  EXPECT_EQ(stored(), with(default_record, required_only));

  // The file is readable now: later saves keep nothing more.
  EXPECT_EQ(save(with(required_only, {{"fontSize", 30}})), json(nullptr));
  EXPECT_EQ(names_in(config_dir()), (std::set<std::string>{"settings.json", "settings.json.broken"}));

  // Broken again by hand: the first copy stays, the second takes a name with the time.
  const std::string second_typo = "\xEF\xBB\xBF{\"theme\": \"light\"";
  put_file(settings_file(), second_typo);
  const auto again = save(required_only);
  // The name is taken from the answer because it depends on the clock. Only its shape can be
  // checked: eight digits, a hyphen and six digits, with nothing before or after.
  ASSERT_TRUE(again.has_value()) << again.error();
  const std::string second_name = again->value("keptUnreadableAs", "");
  EXPECT_TRUE(std::regex_match(second_name, std::regex(R"(settings\.json\.broken-\d{8}-\d{6})"))) << second_name;
  EXPECT_EQ(file_bytes(config_dir() / second_name), second_typo);
  EXPECT_EQ(file_bytes(config_dir() / "settings.json.broken"), first_typo);
  EXPECT_EQ(stored(), with(default_record, required_only));
}

TEST_F(settings_store, a_save_over_a_readable_file_or_none_keeps_no_copy) {
  EXPECT_EQ(save(required_only), json(nullptr));
  EXPECT_EQ(save(with(required_only, {{"theme", "solarized"}})), json(nullptr));
  // A value outside the limits is still readable, so the save clamps over it without keeping a
  // copy.
  put_file(settings_file(), with(required_only, {{"fontSize", 200}}).dump());
  EXPECT_EQ(save(required_only), json(nullptr));
  EXPECT_EQ(names_in(config_dir()), std::set<std::string>{"settings.json"});
}

TEST_F(settings_store, a_file_that_cannot_be_read_even_for_its_copy_is_not_written_over) {
  // Folders anyone may enter, and a file only its owner's writes reach.
  for (const fs::path& folder : {root(), root() / "config", config_dir()}) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);
  }
  put_file(settings_file(), "unseen");
  // Mode 0222 lets everyone write and nobody read, so writing over the file would succeed and only
  // the read for the copy can fail.
  ASSERT_EQ(::chmod(settings_file().c_str(), 0222), 0);
  // Root is not held back by permission bits, so the save has to run as another user for the
  // refusal to happen.
  const auto result = as_unprivileged_user([&] {
    const auto answer = save(required_only);
    return answer ? answer->dump() : answer.error();
  });
  EXPECT_EQ(result, "Permission denied (os error 13)");
  // Gives the owner read access again, without which the next check could not see the content when
  // the tests run without root.
  ASSERT_EQ(::chmod(settings_file().c_str(), 0600), 0);
  EXPECT_EQ(file_bytes(settings_file()), "unseen");
  EXPECT_EQ(names_in(config_dir()), std::set<std::string>{"settings.json"});
}

} // namespace
