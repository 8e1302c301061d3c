/*
 * Carries out the path, read, folder and listing operations through POSIX calls, turning errno
 * codes into error texts. A read opens the file once, takes its size and identity from that open,
 * and fills a growing buffer by offset until the end of the file or the limit. Folder creation
 * works upwards by recursion until an ancestor can be made, then downwards again. Nothing is
 * remembered between calls.
 */
#include "files/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "files/file_descriptor_posix.hpp"
#include "files/os_error.hpp"
#include "files/text_buffer.hpp"
#include "files/utf8.hpp"
#include "shell/path_text.hpp"

namespace korvane::files {

using posix::failure;

std::expected<std::filesystem::path, std::string> path_from_utf8(std::string_view text) {
  // The calls below take C strings, which end at the first NUL, so such text would otherwise name
  // a different, shorter path.
  if (text.find('\0') != std::string_view::npos) {
    return failure(EINVAL);
  }
  return std::filesystem::path(text);
}

std::expected<std::filesystem::path, std::string> document_path(std::string_view text) {
  return path_from_utf8(shell::path_from_text(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  return to_utf8_lossy(path.native());
}

std::expected<file_read, std::string> read_file_with_identity(const std::filesystem::path& path, std::uint64_t limit) {
  auto file = posix::open_regular_file(path, O_RDONLY);
  if (!file) {
    return failure(file.error());
  }
  const auto reported = static_cast<std::uint64_t>(file->info.st_size);
  if (reported > limit) {
    return std::unexpected(too_large_text(limit));
  }
  // Room for one byte past the reported size shows whether the file grew; a file that
  // reports no size (as many kernel files do) grows its buffer step by step.
  const std::uint64_t bound = limit + 1;
  // A file reporting 0 bytes starts with a buffer of 1 byte, which then grows to 64 KiB, 128 KiB
  // and so on, up to `bound`.
  constexpr std::uint64_t first_step = std::uint64_t{64} * 1024;
  std::string content;
  if (!try_resize(content, std::min(bound, reported + 1))) {
    return std::unexpected(out_of_memory_text());
  }
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) {
      // A full buffer of `bound` bytes holds one byte more than the limit. With a limit of 10, the
      // eleventh byte is what gets the file refused.
      if (content.size() >= bound) {
        return std::unexpected(too_large_text(limit));
      }
      if (!try_resize(content, std::min(bound, std::max<std::uint64_t>(content.size() * 2, first_step)))) {
        return std::unexpected(out_of_memory_text());
      }
    }
    const auto count = posix::read_at(file->fd.get(), content.data() + filled, content.size() - filled, filled);
    if (!count) {
      return std::unexpected(count.error());
    }
    // Zero bytes mark the end of the file. The buffer always has room here, so a zero cannot come
    // from an empty request.
    if (*count == 0) {
      break;
    }
    filled += *count;
  }
  content.resize(filled);
  return file_read{.bytes = std::move(content), .identity = posix::identity_from(file->info)};
}

fs_outcome check_file_path(const std::filesystem::path& path) {
  if (path.empty()) {
    return failure(ENOENT);
  }
  if (!path.has_filename()) {
    return failure(EISDIR);
  }
  return {};
}

fs_outcome make_directories(const std::filesystem::path& path) {
  if (path.empty() || ::mkdir(path.c_str(), 0777) == 0) {
    return {};
  }
  int code = errno;
  // ENOENT means an ancestor is missing. For a/b/c with only a present, the recursion makes a/b
  // and then c is tried again.
  if (code == ENOENT) {
    const std::filesystem::path parent = path.parent_path();
    // A root is its own parent, so this ends the recursion.
    if (parent.empty() || parent == path) {
      return failure(code);
    }
    if (auto created = make_directories(parent); !created) {
      return created;
    }
    if (::mkdir(path.c_str(), 0777) == 0) {
      return {};
    }
    code = errno;
  }
  struct stat info {};
  // Reached also when another process made the folder first. stat follows links, so a link to a
  // directory is accepted.
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      return {};
    }
    // mkdir says only that the name is taken; what stands in the way of the folder is
    // a file, as it is for a path that goes on below a file.
    code = ENOTDIR;
  }
  return failure(code);
}

fs_outcome remove_file_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return failure(errno);
  }
  return {};
}

bool path_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<std::vector<std::string>, std::string> list_regular_files(const std::filesystem::path& path) {
  const posix::unique_dir folder(::opendir(path.c_str()));
  if (!folder) {
    return failure(errno);
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder.get())) {
    struct stat info {};
    // Looking the name up relative to the open folder, with no flags, follows links. The entries
    // "." and ".." are directories and drop out here.
    if (::fstatat(::dirfd(folder.get()), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
      names.push_back(to_utf8_lossy(entry->d_name));
    }
  }
  return names;
}

} // namespace korvane::files
