#pragma once
// What the command line asks for: files to open, or only the help or the version, or
// nothing at all because an option is not one the program knows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

/// The command line as read: what to open, or how to end at once and what to print.
struct command_line {
  /// The files to open, in the order given, each made absolute against the working
  /// folder; bytes as the system gave them, which need not be UTF-8.
  std::vector<std::string> files;
  /// The draft this process was started to show (a hidden option, given only by the
  /// program itself to the further windows it starts for drafts).
  std::optional<std::string> restore_draft;
  /// Set when the program ends at once, with this status, after printing.
  std::optional<int> exit_status;
  std::string output; ///< what goes to standard output
  std::string errors; ///< what goes to standard error
};

/// Reads `arguments` (the program's name first) as `korvane [OPTION…] [FILE…]`.
/// `--help` and `--version` end at once with status 0 and their text on standard
/// output; an option it does not know ends with status 2, the parser's message and
/// the usage on standard error. A relative file is joined to `working_folder`; a
/// `file` URI gives the path it names, and one that names none (malformed, or on
/// another computer) ends with status 2 and why on standard error.
[[nodiscard]] command_line read_command_line(const std::vector<std::string>& arguments, std::string_view working_folder,
                                             std::string_view version);

} // namespace korvane::app
