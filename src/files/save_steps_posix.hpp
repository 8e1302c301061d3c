#pragma once
// The steps of a save on POSIX systems that `write_file_safely` puts together.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "files/file_descriptor_posix.hpp"

namespace korvane::files::posix {

/// A file that a save created, open for writing.
struct new_file {
  std::filesystem::path path;
  unique_fd fd;
};

/// Creates a file that did not exist, in `folder`, under the name `name_for(n)`
/// gives; `n` counts every attempt of this process, so a name is never tried twice.
/// After `save_name_attempts` taken names it gives up with EEXIST; any other
/// failure ends it at once. Fails with the errno value.
[[nodiscard]] std::expected<new_file, int>
create_new_file(const std::filesystem::path& folder, const std::function<std::filesystem::path(unsigned)>& name_for,
                mode_t mode);

/// Gives the new file `to` what the user sees of `from` besides its content: its
/// owner and group, its permission bits and its extended attributes (access lists
/// among them), and no attribute that `from` lacks. False when any of them cannot
/// be given; a rename would then change what the file is.
[[nodiscard]] bool give_file_properties(const open_file& from, int to);

/// Rewrites the open regular file `file` at `target` in place with `bytes`. Its old
/// content is first copied beside it, or into `copy_folder` when its own folder
/// cannot take the copy, and flushed to the disk; the copy is removed once the new
/// content is on the disk. When the rewrite fails, the old content is written back
/// from the copy; the copy stays only when that fails too. `unchanged` (when given) is
/// asked once the copy is kept, right before the file is cut short; false stops the
/// save with the file untouched and the copy removed.
[[nodiscard]] std::expected<checked_write, std::string>
write_in_place(const open_file& file, const std::filesystem::path& target, std::string_view bytes,
               const std::filesystem::path& copy_folder, const last_moment_check& unchanged);

/// Removes the temporary files beside `target` that saves of it made in processes
/// that no longer run. Failures are ignored: the temporaries only take room.
void remove_stale_temporaries(const std::filesystem::path& target);

/// The copies of `target`'s old content that saves rewriting it in place kept,
/// beside it or in `copy_folder`, in processes that no longer run: a save that
/// never finished, the file perhaps cut short.
[[nodiscard]] std::vector<std::filesystem::path> leftover_copies(const std::filesystem::path& target,
                                                                 const std::filesystem::path& copy_folder);

} // namespace korvane::files::posix
