#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "files/save_steps_posix.hpp"

namespace korvane::files::posix {

namespace {

// A list or a value can change size between asking for its size and reading it;
// a few rounds settle that, and a file that keeps changing is not replaced.
constexpr int read_rounds = 4;

// Reads what `query(buffer, size)` fills, asking for the size first (size 0).
template <typename Query> std::optional<std::string> read_sized(Query query) {
  for (int round = 0; round < read_rounds; ++round) {
    const ssize_t size = query(nullptr, 0);
    if (size < 0) {
      return std::nullopt;
    }
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const ssize_t filled = size == 0 ? 0 : query(buffer.data(), buffer.size());
    if (filled >= 0) {
      buffer.resize(static_cast<std::size_t>(filled));
      return buffer;
    }
    if (errno != ERANGE) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The names of the file's extended attributes; an empty list where the file system
// keeps none.
std::optional<std::vector<std::string>> attribute_names(int fd) {
  const auto list = read_sized([fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
  if (!list) {
    return errno == ENOTSUP ? std::optional(std::vector<std::string>()) : std::nullopt;
  }
  std::vector<std::string> names;
  for (std::size_t start = 0; start < list->size();) {
    const std::size_t end = std::min(list->find('\0', start), list->size());
    if (end > start) {
      names.emplace_back(*list, start, end - start);
    }
    start = end + 1;
  }
  return names;
}

bool copy_attributes(int from, int to) {
  const auto wanted = attribute_names(from);
  const auto present = attribute_names(to);
  if (!wanted || !present) {
    return false;
  }
  // A new file may start with attributes of its own, such as an access list taken
  // from its folder's default.
  for (const std::string& name : *present) {
    if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() && ::fremovexattr(to, name.c_str()) != 0) {
      return false;
    }
  }
  for (const std::string& name : *wanted) {
    const auto value = read_sized(
        [from, &name](char* buffer, std::size_t size) { return ::fgetxattr(from, name.c_str(), buffer, size); });
    if (!value || ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
      return false;
    }
  }
  return true;
}

} // namespace

bool give_file_properties(const open_file& from, int to) {
  // The owner first: changing it clears the set-user and set-group bits.
  return ::fchown(to, from.info.st_uid, from.info.st_gid) == 0 && ::fchmod(to, from.info.st_mode & 07777) == 0 &&
         copy_attributes(from.fd.get(), to);
}

} // namespace korvane::files::posix
