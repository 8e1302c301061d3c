// Dispatch: which names the handler answers, and argument errors that stop a
// command before it touches the disk.
#include <gtest/gtest.h>

#include "commands_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using korvane::testing_support::command_test;
using korvane::testing_support::file_bytes;
using korvane::testing_support::put_file;
using nlohmann::json;

// Every test gets a new fixture, and with it an empty temporary folder and its own command
// handler. Whatever state the handler keeps lasts across the calls of one test but not into the
// next.
class command_table : public command_test {};

// Calls each name with an empty argument object and expects no answer at all. The samples differ
// from real names in case, in a trailing space or newline, or in camel case, so a lookup that
// trims or folds case would fail here.
TEST_F(command_table, names_outside_the_table_are_not_handled) {
  for (const char* name : {"Read_File", "READ_FILE", "read_file ", "readFile", "open_file", "", "shell:dialog.ask",
                           "get_settings\n", "Get_Config_Dir"}) {
    SCOPED_TRACE(name);
    // This is the outer optional, which is empty only when the handler does not know the name. A
    // known command that fails still gives an answer, one that holds an error.
    EXPECT_FALSE(call(name).has_value());
  }
}

// Runs the calls in the order of the array against one handler and one folder, so the order is
// part of the test. Later entries use what earlier ones left, and a new command must be placed
// after those it depends on.
TEST_F(command_table, every_command_of_the_table_is_handled) {
  // The file must exist before the loop, because read_file and open_document read it and
  // adopt_document names it.
  put_file(root() / "doc.txt", "text");
  // The document calls form a chain: replace_document sets version 1, change_document goes from
  // base 1 to version 2, and save_document asks for version 2. The files form chains too: the
  // theme is saved, then loaded, then deleted, and import_theme_file reads the exported.json that
  // export_theme_file has just written.
  const std::pair<const char*, json> calls[] = {
      {"read_file", {{"path", (root() / "doc.txt").string()}}},
      {"write_file", {{"path", (root() / "out.txt").string()}, {"content", "x"}}},
      {"open_document", {{"path", (root() / "doc.txt").string()}}},
      {"replace_document",
       {{"version", 1},
        {"text", "x"},
        {"path", nullptr},
        {"encoding", "UTF-8"},
        {"lineEnding", "LF"},
        {"dirty", true}}},
      {"change_document",
       {{"base", 1}, {"version", 2}, {"changes", json::array({1, json::array({0, "y"})})}, {"cursor", 2}}},
      {"describe_document", {{"path", nullptr}, {"encoding", "UTF-8"}, {"lineEnding", "CRLF"}, {"dirty", true}}},
      {"recover_document", json::object()},
      {"recover_saved_file", json::object()},
      {"save_document",
       {{"path", (root() / "saved.txt").string()}, {"version", 2}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}}},
      {"adopt_document",
       {{"document", 1},
        {"version", 3},
        {"path", (root() / "doc.txt").string()},
        {"encoding", "UTF-8"},
        {"lineEnding", "LF"}}},
      {"get_settings", json::object()},
      {"save_settings",
       {{"settings",
         {{"theme", "dark"}, {"fontSize", 14}, {"fontFamily", "m"}, {"lineNumbers", true}, {"wordWrap", false}}}}},
      {"get_config_dir", json::object()},
      {"list_system_fonts", json::object()},
      {"list_custom_themes", json::object()},
      {"save_custom_theme", {{"filename", "A.korvane-theme.json"}, {"content", "{}"}}},
      {"load_custom_theme", {{"filename", "A.korvane-theme.json"}}},
      {"delete_custom_theme", {{"filename", "A.korvane-theme.json"}}},
      {"export_theme_file", {{"path", (root() / "exported.json").string()}, {"content", "{}"}}},
      {"import_theme_file", {{"path", (root() / "exported.json").string()}}},
  };
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name);
    // Uses `call` and not `run`, so that an unknown name shows up as an empty optional here, under
    // the trace that names the command.
    const auto answer = call(name, args);
    // Has to be an ASSERT, since the next line dereferences the answer. It also ends the test at
    // the first unknown name.
    ASSERT_TRUE(answer.has_value());
    // The inner result must hold a value, so being recognised is not enough: the command must
    // succeed. The error text is only evaluated when the check fails, which matters because a
    // successful result has no error to read.
    EXPECT_TRUE(answer->has_value()) << answer->error();
  }
}

// Each case breaks one argument and compares the full error text. The disk is looked at once,
// after the last case, so a file left by any of them fails the test.
TEST_F(command_table, a_missing_or_mistyped_argument_stops_the_command_before_the_disk) {
  // Nothing creates the folder `made` beforehand. A command that prepared the target's parent
  // folder before reading all its arguments would leave it behind.
  const std::string target = (root() / "made" / "doc.txt").string();
  // The texts tell three faults apart: `missing` for an absent key, `null` for a key that holds
  // null, and `expected a ...` for a wrong type. Optional arguments are covered too: open_document
  // works without `encoding` in the test above, yet an `encoding` of 8 is refused here. Likewise
  // replace_document takes a null `path` but not the number 3.
  const struct {
    const char* command;
    json args;
    const char* text;
  } cases[] = {
      {"read_file", json::object(), "command read_file could not read its argument `path`: missing"},
      {"read_file", {{"path", nullptr}}, "command read_file could not read its argument `path`: null"},
      {"write_file", {{"content", "x"}}, "command write_file could not read its argument `path`: missing"},
      {"write_file", {{"path", target}}, "command write_file could not read its argument `content`: missing"},
      {"write_file",
       {{"path", target}, {"content", 5}},
       "command write_file could not read its argument `content`: expected a string"},
      {"save_settings", json::object(), "command save_settings could not read its argument `settings`: missing"},
      {"save_settings",
       {{"settings", json::array()}},
       "command save_settings could not read its argument `settings`: expected an object"},
      {"load_custom_theme",
       {{"filename", true}},
       "command load_custom_theme could not read its argument `filename`: expected a string"},
      {"save_custom_theme",
       {{"filename", "A.korvane-theme.json"}},
       "command save_custom_theme could not read its argument `content`: missing"},
      {"save_custom_theme",
       {{"content", "{}"}},
       "command save_custom_theme could not read its argument `filename`: missing"},
      {"delete_custom_theme", json::object(),
       "command delete_custom_theme could not read its argument `filename`: missing"},
      {"import_theme_file", json::object(), "command import_theme_file could not read its argument `path`: missing"},
      {"export_theme_file",
       {{"path", target}},
       "command export_theme_file could not read its argument `content`: missing"},
      {"replace_document",
       {{"version", 1}, {"path", nullptr}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}, {"dirty", true}},
       "command replace_document could not read its argument `text`: missing"},
      {"replace_document",
       {{"version", 1}, {"text", "x"}, {"path", 3}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}, {"dirty", true}},
       "command replace_document could not read its argument `path`: expected a string"},
      {"change_document",
       {{"base", 0}, {"version", 1}, {"changes", json::object()}, {"cursor", 0}},
       "command change_document could not read its argument `changes`: expected an array"},
      {"change_document",
       {{"base", 0}, {"version", 0.5}, {"changes", json::array()}, {"cursor", 0}},
       "command change_document could not read its argument `version`: expected a whole number"},
      {"open_document", {{"encoding", "UTF-8"}}, "command open_document could not read its argument `path`: missing"},
      {"open_document",
       {{"path", target}, {"encoding", 8}},
       "command open_document could not read its argument `encoding`: expected a string"},
      {"save_document",
       {{"path", target}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}},
       "command save_document could not read its argument `version`: missing"},
      {"save_document",
       {{"path", target}, {"version", 0}, {"lineEnding", "LF"}},
       "command save_document could not read its argument `encoding`: missing"},
      {"save_document",
       {{"path", target}, {"version", 0}, {"encoding", nullptr}, {"lineEnding", "LF"}},
       "command save_document could not read its argument `encoding`: null"},
      {"save_document",
       {{"path", target}, {"version", 0}, {"encoding", "UTF-8"}},
       "command save_document could not read its argument `lineEnding`: missing"},
  };
  for (const auto& sample : cases) {
    // Many cases share a command name, so the trace adds the arguments to show which one failed.
    SCOPED_TRACE(std::string(sample.command) + " " + sample.args.dump());
    const auto answer = call(sample.command, sample.args);
    // A bad argument still counts as handled: the outer optional is filled and the error sits in
    // the inner result.
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), sample.text);
  }
  EXPECT_FALSE(fs::exists(root() / "made"));
  // The fixture only points XDG_CONFIG_HOME at this place and never creates it, so its existence
  // would mean that a settings or theme command had written before checking its arguments.
  EXPECT_FALSE(fs::exists(config_dir())) << "neither settings nor the theme folder were created";
}

} // namespace
