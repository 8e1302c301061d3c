// The file named on the command line reaches the page once, with what is at its path:
// a file to open, a new document, or a folder that is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "commands_test_support.hpp"
#include "shell/path_text.hpp"

namespace {

using korvane::testing_support::command_test;
using nlohmann::json;

/// Calls `take_start_file` on a handler that was given `start_path`.
json take(const korvane::shell::command_handler& handler) {
  const korvane::testing_support::json_command_args args{"take_start_file", json::object()};
  auto answer = handler("take_start_file", args);
  if (!answer || !answer->has_value()) {
    ADD_FAILURE() << "take_start_file did not answer";
    return "no answer";
  }
  return **answer;
}

struct start_case {
  const char* name;
  std::string relative_path; ///< under the test's folder
  const char* kind;
};

void PrintTo(const start_case& param, std::ostream* out) {
  *out << param.name;
}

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
  EXPECT_EQ(take(handler), (json{{"path", korvane::shell::path_to_text(bytes)}, {"kind", GetParam().kind}}));
  EXPECT_EQ(take(handler), json(nullptr)) << "a page loaded again does not open it again";
}

INSTANTIATE_TEST_SUITE_P(command_line, start_file,
                         testing::Values(start_case{"existing_file", "notes.txt", "file"},
                                         start_case{"folder_left_to_opening_to_refuse", "folder", "file"},
                                         start_case{"new_file_in_existing_folder", "folder/new.md", "new"},
                                         start_case{"new_file_with_a_name_that_is_not_utf8", "caf\xE9.txt", "new"},
                                         start_case{"missing_folder", "missing/new.md", "missing-folder"},
                                         start_case{"folder_that_is_a_file", "notes.txt/new.md", "missing-folder"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(start_file, an_existing_name_that_is_not_utf8_crosses_in_the_path_text_form) {
  const std::string bytes = (root() / "caf\xE9.txt").string();
  std::ofstream(bytes) << "text";
  const auto answer = take(korvane::commands::command_handler("com.korvane.app", bytes));
  EXPECT_EQ(answer, (json{{"path", root().string() + "/caf\xEE\xBF\xA9.txt"}, {"kind", "file"}}));
}

TEST_F(start_file, is_null_when_no_file_was_named) {
  EXPECT_EQ(run("take_start_file"), json(nullptr));
}

} // namespace
