// The file named on the command line reaches the page once, with what is at its path:
// a file to open, a new document, or a folder that is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "commands_test_support.hpp"
#include "shell/path_text.hpp"

namespace {

using korvane::testing_support::command_test;
using nlohmann::json;

/// Calls `name` with `args` on `handler`; a failure's text is answered as `{ "error": … }`.
json call_on(const korvane::shell::command_handler& handler, const char* name, json args = json::object()) {
  const korvane::testing_support::json_command_args call_args{name, std::move(args)};
  auto answer = handler(name, call_args);
  // The answer is nested: an empty outer value means the handler gave no answer at all, while the
  // inner one holds either the JSON or an error text. ADD_FAILURE does not leave the function, so
  // a value still has to be returned.
  if (!answer) {
    ADD_FAILURE() << name << " did not answer";
    return "no answer";
  }
  // The first star takes the outer value and the second the JSON inside it, so a command that
  // answers null stays apart from one that fails.
  return answer->has_value() ? **answer : json{{"error", answer->error()}};
}

/// Calls `take_start_file` on a handler that was given `start_path`.
json take(const korvane::shell::command_handler& handler) {
  return call_on(handler, "take_start_file");
}

struct start_case {
  const char* name;
  std::string relative_path; ///< under the test's folder
  const char* kind;
  // An empty text matches neither key, so the test then expects both "opened" and "openError" to
  // be absent.
  const char* read_as; ///< "opened", "openError", or none: the file is not read ahead
};

// GoogleTest finds this overload by the parameter's type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const start_case& param, std::ostream* out) {
  *out << param.name;
}

// The fixture serves TEST_P and TEST_F alike; GetParam may be called only in the TEST_P body,
// since a TEST_F test has no parameter.
class start_file : public command_test, public testing::WithParamInterface<start_case> {
protected:
  void SetUp() override {
    command_test::SetUp();
    std::ofstream(root() / "notes.txt") << "text";
    std::filesystem::create_directory(root() / "folder");
  }
};

TEST_P(start_file, is_answered_with_what_is_at_its_path_and_only_once) {
  const std::string bytes = (root() / GetParam().relative_path).string();
  const auto handler = korvane::commands::command_handler("com.korvane.app", bytes);
  const json answer = take(handler);
  EXPECT_EQ(answer.value("path", ""), korvane::shell::path_to_text(bytes));
  EXPECT_EQ(answer.value("kind", ""), GetParam().kind);
  // The string_view makes this a comparison of contents; two const char pointers would be compared
  // by address.
  EXPECT_EQ(answer.contains("opened"), GetParam().read_as == std::string_view("opened"));
  EXPECT_EQ(answer.contains("openError"), GetParam().read_as == std::string_view("openError"));
  // The handler remembers that the file was taken, so the second call must go to the same one.
  EXPECT_EQ(take(handler), json(nullptr)) << "a page loaded again does not open it again";
}

// "notes.txt/new.md" has a parent that exists but is a file, and it counts as a missing folder.
// The folder itself has the kind "file" and shows its refusal in "openError".
INSTANTIATE_TEST_SUITE_P(command_line, start_file,
                         testing::Values(start_case{"existing_file", "notes.txt", "file", "opened"},
                                         start_case{"folder_left_to_opening_to_refuse", "folder", "file", "openError"},
                                         start_case{"new_file_in_existing_folder", "folder/new.md", "new", ""},
                                         start_case{"new_file_with_a_name_that_is_not_utf8", "caf\xE9.txt", "new", ""},
                                         start_case{"missing_folder", "missing/new.md", "missing-folder", ""},
                                         start_case{"folder_that_is_a_file", "notes.txt/new.md", "missing-folder", ""}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(start_file, an_existing_name_that_is_not_utf8_crosses_in_the_path_text_form) {
  const std::string bytes = (root() / "caf\xE9.txt").string();
  std::ofstream(bytes) << "text";
  const auto answer = take(korvane::commands::command_handler("com.korvane.app", bytes));
  // The byte E9 crosses as U+EFE9, which is EE BF A9 in UTF-8, because JSON text cannot carry the
  // lone byte.
  EXPECT_EQ(answer.value("path", ""), root().string() + "/caf\xEE\xBF\xA9.txt");
  EXPECT_EQ(answer.value("kind", ""), "file");
  EXPECT_TRUE(answer.contains("opened")) << answer;
}

// The file is read while the page starts; what the page takes is what opening it gives:
// its format, and its text in pieces held under the answer's number.
TEST_F(start_file, a_file_given_is_read_ahead_as_open_document_reads_it) {
  const std::string bytes = (root() / "windows.txt").string();
  std::ofstream(bytes, std::ios::binary) << "one\r\ntwo\r\n";
  const auto handler = korvane::commands::command_handler("com.korvane.app", bytes);
  // Falling back to null lets the ASSERT below stop the test when "opened" is missing; operator[]
  // on a const json needs a key that exists.
  const json opened = take(handler).value("opened", json());
  ASSERT_TRUE(opened.is_object()) << opened;
  EXPECT_EQ(opened["encoding"], "UTF-8");
  EXPECT_EQ(opened["lineEnding"], "CRLF");
  EXPECT_EQ(opened["mixedLineEnds"], false);
  ASSERT_EQ(opened["pieces"], 1);
  EXPECT_EQ(call_on(handler, "read_opened_piece", {{"document", opened["document"]}, {"index", 0}}), "one\r\ntwo\r\n");
}

TEST_F(start_file, a_change_made_after_the_read_ahead_is_not_taken_as_seen) {
  const std::string bytes = (root() / "given.txt").string();
  std::ofstream(bytes, std::ios::binary) << "as read\n";
  const auto handler = korvane::commands::command_handler("com.korvane.app", bytes);
  const json opened = take(handler).value("opened", json());
  ASSERT_TRUE(opened.is_object()) << opened;
  std::ofstream(bytes, std::ios::app) << "appended while the page started\n";

  ASSERT_EQ(call_on(handler, "adopt_document",
                    {{"document", opened["document"]},
                     {"version", 1},
                     {"path", bytes},
                     {"encoding", "UTF-8"},
                     {"lineEnding", "LF"}}),
            json(nullptr));
  ASSERT_EQ(call_on(handler, "watch_document", {{"path", bytes}}), json(nullptr));
  // The save must be measured against what was read ahead. Had adopting or watching taken the file
  // as it is now for the seen state, the save would find no change to report.
  EXPECT_EQ(
      call_on(handler, "save_document", {{"path", bytes}, {"version", 1}, {"encoding", "UTF-8"}, {"lineEnding", "LF"}}),
      (json{{"changedOnDisk", true}}));
}

TEST_F(start_file, a_file_that_cannot_be_opened_carries_the_error_opening_it_gives) {
  const std::string folder = (root() / "folder").string();
  const auto handler = korvane::commands::command_handler("com.korvane.app", folder);
  const json answer = take(handler);
  // The fallbacks differ, so an error missing on both sides still fails the comparison.
  EXPECT_EQ(answer.value("openError", ""), call_on(handler, "open_document", {{"path", folder}}).value("error", "?"));
}

TEST_F(start_file, is_null_when_no_file_was_named) {
  EXPECT_EQ(run("take_start_file"), json(nullptr));
}

} // namespace
