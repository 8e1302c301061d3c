/*
 * Finds what saves of a target left behind when their process ended. Both public functions scan a
 * folder with a matcher that reads the process id out of an entry's name, and keep the entries
 * whose process is gone. Temporaries are then deleted, while copies of old content are only
 * reported to the caller. A folder that cannot be opened counts as having none.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "files/save_names.hpp"
#include "files/save_steps_posix.hpp"

namespace korvane::files::posix {

namespace {

bool has_ended(std::uint64_t pid) {
  const auto id = static_cast<pid_t>(pid);
  // An id beyond pid_t's range names no process; 0 and negative ids would signal groups.
  if (id <= 0 || static_cast<std::uint64_t>(id) != pid || id == ::getpid()) {
    return false;
  }
  // Signal 0 sends nothing and only checks the id. Failing with EPERM means the process exists but
  // belongs to another user, so only ESRCH counts as ended. An id that a new process has taken
  // over counts as running.
  return ::kill(id, 0) != 0 && errno == ESRCH;
}

// The entries of `folder` that `owner_of` gives an ended process's id.
template <typename Owner>
void add_ended_owners(const std::filesystem::path& folder, Owner owner_of, std::vector<std::filesystem::path>& found) {
  const unique_dir entries(::opendir(folder.c_str()));
  if (!entries) {
    return;
  }
  while (const dirent* entry = ::readdir(entries.get())) {
    const auto owner = owner_of(entry->d_name);
    if (owner && has_ended(*owner)) {
      found.push_back(folder / entry->d_name);
    }
  }
}

} // namespace

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::filesystem::path name = target.filename();
  std::vector<std::filesystem::path> stale;
  add_ended_owners(
      folder_of(target), [&](const char* entry) { return temporary_file_owner(entry, name); }, stale);
  // Deleted only after the scan, so the folder is not changed by this loop while readdir walks it.
  for (const auto& path : stale) {
    ::unlink(path.c_str());
  }
}

std::vector<std::filesystem::path> leftover_copies(const std::filesystem::path& target,
                                                   const std::filesystem::path& copy_folder) {
  std::vector<std::filesystem::path> found;
  const std::filesystem::path name = target.filename();
  add_ended_owners(
      folder_of(target), [&](const char* entry) { return kept_copy_owner(entry, name, true); }, found);
  // Copies in the shared folder are not hidden and carry the hash of the target's path, so they
  // need another name and `hidden` false.
  if (!copy_folder.empty()) {
    const std::filesystem::path shared_name = kept_copy_name_in_shared_folder(target);
    add_ended_owners(
        copy_folder, [&](const char* entry) { return kept_copy_owner(entry, shared_name, false); }, found);
  }
  return found;
}

} // namespace korvane::files::posix
