#pragma once
// Where the application keeps its configuration: the per-user folder the system
// provides, joined with the application identifier.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvane::commands {

/// The per-user configuration folder of the system, or a text saying why it cannot
/// be determined.
[[nodiscard]] std::expected<std::filesystem::path, std::string> user_config_root();

/// The configuration directory of the application named by `identifier`. It is not
/// created and its existence is not tested.
[[nodiscard]] std::expected<std::filesystem::path, std::string> config_dir(std::string_view identifier);

} // namespace korvane::commands
