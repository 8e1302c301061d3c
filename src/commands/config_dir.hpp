#pragma once
// Where the application keeps its files: the per-user configuration and cache
// folders the system provides, joined with the application identifier.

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

/// The per-user folder of the system for files that are kept only for a while, or a
/// text saying why it cannot be determined.
[[nodiscard]] std::expected<std::filesystem::path, std::string> user_cache_root();

/// Where a save keeps the old content of a file it rewrites in place when the file's
/// own folder cannot take the copy: the cache folder joined with `identifier`.
/// Empty when the cache folder cannot be determined; the copy is then kept beside
/// the file or not at all.
[[nodiscard]] std::filesystem::path kept_copy_folder(std::string_view identifier);

/// The per-user folder of the system for state that outlives a run but is no
/// configuration, or a text saying why it cannot be determined.
[[nodiscard]] std::expected<std::filesystem::path, std::string> user_state_root();

/// Where the drafts of unsaved documents are kept: the state folder joined with
/// `identifier` and `drafts`. It is not created and its existence is not tested.
[[nodiscard]] std::expected<std::filesystem::path, std::string> drafts_folder(std::string_view identifier);

} // namespace korvane::commands
