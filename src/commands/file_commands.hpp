#pragma once
// The commands that read and write whole documents and name the configuration
// directory.

#include <string>
#include <string_view>

#include "shell/command.hpp"

namespace korvane::commands {

/// `read_file`: the whole UTF-8 text of the file at `path`, exactly as stored.
[[nodiscard]] shell::command_result read_file(const std::string& path);

/// `write_file`: makes `content` the whole content of the file at `path`, creating
/// missing parent folders first. Answers null.
[[nodiscard]] shell::command_result write_file(const std::string& path, const std::string& content);

/// `get_config_dir`: the configuration directory's path as text.
[[nodiscard]] shell::command_result get_config_dir(std::string_view identifier);

} // namespace korvane::commands
