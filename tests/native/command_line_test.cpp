// The command line: files to open made absolute, or the help, the version or a refusal,
// each printed on its own stream with its own exit status.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace {

using korvane::app::read_command_line;

// Calls read_command_line with a fixed program path, working folder and version, and checks the
// record it returns, so no program is started. The command lines fall into two groups: those that
// leave exit_status unset and carry on, and those that set it, open no file and fill just one of
// output and errors. Each group has its own table and test body, and both go through read(). Plain
// tests cover the help's wording and the option that restores a draft.
constexpr const char* working_folder = "/home/user/work";

struct line_case {
  const char* name;
  std::vector<std::string> arguments; ///< after the program's name
  std::vector<std::string> files;
  std::optional<int> exit_status;
};

void PrintTo(const line_case& param, std::ostream* out) {
  *out << param.name;
}

// Puts the program's path in front, as a real argument list has it; the row "none" shows that this
// first element is not opened as a file. The vector is taken by value because the insertion must
// not touch the table's row.
korvane::app::command_line read(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "/usr/bin/korvane");
  return read_command_line(arguments, working_folder, "1.2.3");
}

class files_on_the_command_line : public testing::TestWithParam<line_case> {};

// Comparing whole vectors checks the number of files and their order as well as their paths.
TEST_P(files_on_the_command_line, are_opened_as_absolute_paths_in_their_order) {
  const auto line = read(GetParam().arguments);
  EXPECT_EQ(line.files, GetParam().files);
  EXPECT_EQ(line.exit_status, std::nullopt);
  EXPECT_EQ(line.output, "");
  EXPECT_EQ(line.errors, "");
}

// "./x/../y.txt" is joined to the working folder, then "x/.." cancels out by name alone, which
// gives "/home/user/work/y.txt" without a folder x having to exist. In a file URI, "%20" becomes a
// space, "%23" a "#", and "%C3%A9" the two bytes of "é". "%E9" becomes a single byte that is not
// UTF-8 and must come through unchanged.
INSTANTIATE_TEST_SUITE_P(
    command_line, files_on_the_command_line,
    testing::Values(line_case{"none", {}, {}, std::nullopt},
                    line_case{"relative", {"notes.txt"}, {"/home/user/work/notes.txt"}, std::nullopt},
                    line_case{"absolute_then_relative",
                              {"/tmp/a.md", "sub/b.md"},
                              {"/tmp/a.md", "/home/user/work/sub/b.md"},
                              std::nullopt},
                    line_case{"dot_parts_resolved_by_name", {"./x/../y.txt"}, {"/home/user/work/y.txt"}, std::nullopt},
                    line_case{"not_utf8_bytes_kept", {"caf\xE9.txt"}, {"/home/user/work/caf\xE9.txt"}, std::nullopt},
                    line_case{
                        "dash_name_after_double_dash", {"--", "-notes"}, {"/home/user/work/-notes"}, std::nullopt},
                    line_case{"new_file_name", {"/no/such/folder/new.txt"}, {"/no/such/folder/new.txt"}, std::nullopt},
                    line_case{"file_uri", {"file:///tmp/notes.txt"}, {"/tmp/notes.txt"}, std::nullopt},
                    line_case{"file_uri_percent_escapes",
                              {"file:///tmp/my%20notes/caf%C3%A9%23.txt"},
                              {"/tmp/my notes/café#.txt"},
                              std::nullopt},
                    line_case{"file_uri_not_utf8_byte", {"file:///tmp/caf%E9.txt"}, {"/tmp/caf\xE9.txt"}, std::nullopt},
                    line_case{"file_uri_of_localhost_among_names",
                              {"a.txt", "FILE://localhost/tmp/b.txt"},
                              {"/home/user/work/a.txt", "/tmp/b.txt"},
                              std::nullopt},
                    // Only the file scheme is a URI here: "http:" stays a name a file may have.
                    line_case{"other_scheme_is_a_name", {"http:x"}, {"/home/user/work/http:x"}, std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct ending_case {
  const char* name;
  std::vector<std::string> arguments;
  int exit_status;
  const char* output_starts; ///< empty: nothing on standard output
  const char* errors_starts; ///< empty: nothing on standard error
};

void PrintTo(const ending_case& param, std::ostream* out) {
  *out << param.name;
}

class command_line_that_ends_at_once : public testing::TestWithParam<ending_case> {};

TEST_P(command_line_that_ends_at_once, prints_on_its_stream_and_opens_nothing) {
  const auto line = read(GetParam().arguments);
  // An unset exit_status never equals a number, so a command line that would carry on fails here.
  EXPECT_EQ(line.exit_status, GetParam().exit_status);
  EXPECT_TRUE(line.files.empty());
  EXPECT_TRUE(line.output.starts_with(GetParam().output_starts)) << line.output;
  EXPECT_TRUE(line.errors.starts_with(GetParam().errors_starts)) << line.errors;
  // An empty expected start matches any text in the checks above, so these two lines are what
  // prove that the other stream stayed silent.
  EXPECT_EQ(line.output.empty(), std::string(GetParam().output_starts).empty()) << line.output;
  EXPECT_EQ(line.errors.empty(), std::string(GetParam().errors_starts).empty()) << line.errors;
}

// A file named beside the option does not change the outcome: "a.txt" before "--help" still ends
// with 0 and the help, and "a.txt" before a URI of another computer is dropped with the refusal.
// Refusals end with 2 and name the argument at fault.
INSTANTIATE_TEST_SUITE_P(
    command_line, command_line_that_ends_at_once,
    testing::Values(ending_case{"help", {"--help"}, 0, "Usage:\n  korvane [OPTION…] [FILE…]\n", ""},
                    ending_case{"short_help", {"-h"}, 0, "Usage:\n  korvane [OPTION…] [FILE…]\n", ""},
                    ending_case{"help_with_files", {"a.txt", "--help"}, 0, "Usage:", ""},
                    ending_case{"version", {"--version"}, 0, "korvane 1.2.3\n", ""},
                    ending_case{"short_version", {"-V"}, 0, "korvane 1.2.3\n", ""},
                    ending_case{"unknown_long_option",
                                {"--frobnicate", "a.txt"},
                                2,
                                "",
                                "korvane: Unknown option --frobnicate\n\nUsage:\n  korvane [OPTION…] [FILE…]\n"},
                    ending_case{"unknown_short_option", {"-x"}, 2, "", "korvane: Unknown option -x\n\nUsage:"},
                    ending_case{"file_uri_of_another_computer",
                                {"a.txt", "file://example.org/tmp/a.txt"},
                                2,
                                "",
                                "korvane: The URI “file://example.org/tmp/a.txt” names a file on another computer\n"},
                    ending_case{
                        "file_uri_not_absolute", {"file:notes.txt"}, 2, "", "korvane: The URI “file:notes.txt”"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(command_line, help_names_every_option_and_what_files_do) {
  const auto help = read({"--help"}).output;
  for (const char* part : {"-h, --help", "-V, --version", "The first FILE opens in this window"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part << " in\n" << help;
  }
  // The reader accepts --restore-draft, as the next test shows, but the help must not mention it.
  EXPECT_EQ(help.find("restore-draft"), std::string::npos) << "the program's own option is not the user's";
}

// The id is what follows the equals sign, returned without the option's name. With exit_status
// unset, the program goes on to open its window even though it has no file.
TEST(command_line, a_further_window_for_a_draft_is_told_its_id_and_opens_no_file) {
  const auto line = read({"--restore-draft=0123456789abcdef0123456789abcdef"});
  EXPECT_EQ(line.restore_draft, std::optional<std::string>("0123456789abcdef0123456789abcdef"));
  EXPECT_TRUE(line.files.empty());
  EXPECT_EQ(line.exit_status, std::nullopt);
}

} // namespace
