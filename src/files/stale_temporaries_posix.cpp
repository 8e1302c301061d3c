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
  return ::kill(id, 0) != 0 && errno == ESRCH;
}

} // namespace

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::filesystem::path name = target.filename();
  const unique_dir entries(::opendir(folder_of(target).c_str()));
  if (!entries) {
    return;
  }
  while (const dirent* entry = ::readdir(entries.get())) {
    const auto owner = temporary_file_owner(entry->d_name, name);
    if (owner && has_ended(*owner)) {
      ::unlinkat(::dirfd(entries.get()), entry->d_name, 0);
    }
  }
}

} // namespace korvane::files::posix
