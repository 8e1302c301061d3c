// The command line: any arguments (the input split at its zero bytes) open files, print the
// help or the version, or are refused with the usage; every file named comes out absolute,
// with no "." or ".." part left.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "fuzz_support.hpp"

using korvane::app::read_command_line;
using korvane::fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"korvane"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const auto end = std::min(rest.find('\0'), rest.size());
    arguments.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  const auto line = read_command_line(arguments, "/home/user/notes", "0.1.0");
  if (line.exit_status) {
    require(*line.exit_status == 0 || *line.exit_status == 2, "the program ends with 0 or 2");
    require(line.files.empty(), "a program that ends at once opens nothing");
    require(*line.exit_status == 0 ? !line.output.empty() && line.errors.empty()
                                   : line.output.empty() && !line.errors.empty(),
            "help and version go to standard output, a refusal to standard error");
    return 0;
  }
  require(line.files.size() < arguments.size(), "each file comes from an argument");
  for (const auto& file : line.files) {
    require(file.starts_with('/'), "a file is made absolute");
    const std::string path = file + "/";
    require(path.find("/./") == std::string::npos && path.find("/../") == std::string::npos,
            "a file has no . or .. part left");
  }
  return 0;
}
