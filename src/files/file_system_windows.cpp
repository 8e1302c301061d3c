/*
 * Carries out the path, read, folder and listing operations through the wide-character Windows
 * calls, converting names between UTF-8 and UTF-16 at the edges. A read takes the type, identity,
 * size and bytes from one handle, so they all describe the same file even if the path is given to
 * another meanwhile. Failures become texts made from the last error code, which has to be fetched
 * before another system call can replace it. Handles close themselves, except the search handle of
 * the listing.
 */
#include "files/file_system.hpp"

#include <windows.h>

#include <algorithm>
#include <string>

#include "files/file_handle_windows.hpp"
#include "files/os_error.hpp"
#include "files/text_buffer.hpp"
#include "files/utf16_windows.hpp"

namespace korvane::files {

using windows::failure;
using windows::last_failure;
using windows::share_all;
using windows::unique_handle;

namespace {

// The failure value has every bit set, the directory bit included, so it must be ruled out before
// that bit is tested.
bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The attributes of what `path` leads to, links followed.
DWORD followed_attributes(const std::filesystem::path& path) {
  // Access 0 is enough to query attributes, and the backup flag is what lets a directory be
  // opened, so a link to a folder can be told from a link to a file.
  const unique_handle file(
      CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return info.dwFileAttributes;
}

} // namespace

std::expected<std::filesystem::path, std::string> path_from_utf8(std::string_view text) {
  // The wide-character calls stop at the first NUL and would act on a shorter path than the text
  // names.
  if (text.find('\0') != std::string_view::npos) {
    return failure(ERROR_INVALID_NAME);
  }
  return std::filesystem::path(utf8_to_utf16(text));
}

// Windows names are UTF-16 and reach the page as they are.
std::expected<std::filesystem::path, std::string> document_path(std::string_view text) {
  return path_from_utf8(text);
}

std::string path_to_utf8(const std::filesystem::path& path) {
  return utf16_to_utf8(path.native());
}

std::expected<file_read, std::string> read_file_with_identity(const std::filesystem::path& path, std::uint64_t limit) {
  const unique_handle file(
      CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return last_failure();
  }
  // CreateFileW also opens pipes and devices, and reading from one could wait without end, so the
  // type is checked before any read.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    return windows::not_regular();
  }
  const auto identity = windows::identity_of_handle(file.get());
  if (!identity) {
    return last_failure();
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) {
    return last_failure();
  }
  const auto reported = static_cast<std::uint64_t>(size.QuadPart);
  if (reported > limit) {
    return std::unexpected(too_large_text(limit));
  }
  // One byte past the reported size shows whether the file grew while being read.
  const std::uint64_t bound = limit + 1;
  // With a limit of 100 and a reported size of 40 the buffer starts at 41 bytes. A file that kept
  // its size leaves the last byte unused and needs no growth.
  std::string content;
  if (!try_resize(content, std::min(bound, reported + 1))) {
    return std::unexpected(out_of_memory_text());
  }
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) {
      // The buffer is full at limit + 1 bytes, which proves the file is over the limit now,
      // whatever size it reported.
      if (content.size() >= bound) {
        return std::unexpected(too_large_text(limit));
      }
      // A full buffer of 41 bytes grows to 82 + 65536 = 65618 bytes, or to `bound` when that is
      // smaller.
      if (!try_resize(content, std::min<std::uint64_t>(bound, content.size() * 2 + 64 * 1024))) {
        return std::unexpected(out_of_memory_text());
      }
    }
    // ReadFile takes a 32-bit length. Asking for at most 1 GiB at a time keeps the cast below from
    // cutting off high bits, and the loop fetches the rest.
    const std::size_t room = std::min<std::size_t>(content.size() - filled, std::size_t{1} << 30);
    DWORD count = 0;
    if (!ReadFile(file.get(), content.data() + filled, static_cast<DWORD>(room), &count, nullptr)) {
      return last_failure();
    }
    // A successful read of zero bytes is the end of the file, since `room` is at least 1 here.
    if (count == 0) {
      break;
    }
    filled += count;
  }
  content.resize(filled);
  return file_read{.bytes = std::move(content), .identity = *identity};
}

fs_outcome check_file_path(const std::filesystem::path& path) {
  // What opening such a path for writing answers.
  if (path.empty()) {
    return failure(ERROR_PATH_NOT_FOUND);
  }
  if (!path.has_filename()) {
    return failure(ERROR_ACCESS_DENIED);
  }
  return {};
}

fs_outcome make_directories(const std::filesystem::path& path) {
  if (path.empty() || CreateDirectoryW(path.c_str(), nullptr)) {
    return {};
  }
  // Kept in a variable because the later calls, `is_folder` among them, can overwrite the last
  // error.
  DWORD code = GetLastError();
  // This code means an ancestor is missing, so the parents are made first and the folder is tried
  // once more.
  if (code == ERROR_PATH_NOT_FOUND) {
    const std::filesystem::path parent = path.parent_path();
    // Without this stop a root, whose parent is itself, would recurse forever.
    if (parent.empty() || parent == path) {
      return failure(code);
    }
    if (auto created = make_directories(parent); !created) {
      return created;
    }
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      return {};
    }
    code = GetLastError();
  }
  // Creation also fails when the folder is already there, perhaps made by another process a moment
  // ago, and that counts as success.
  if (is_folder(path)) {
    return {};
  }
  return failure(code);
}

fs_outcome remove_file_if_present(const std::filesystem::path& path) {
  if (!DeleteFileW(path.c_str())) {
    const DWORD code = GetLastError();
    // The second code means that a folder on the way is missing, so the file cannot be there
    // either.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      return failure(code);
    }
  }
  return {};
}

bool path_exists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::expected<std::vector<std::string>, std::string> list_regular_files(const std::filesystem::path& path) {
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((path / L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    return last_failure();
  }
  std::vector<std::string> names;
  do {
    // A link is examined through its target, as opening it would.
    const DWORD attributes = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                 ? followed_attributes(path / entry.cFileName)
                                 : entry.dwFileAttributes;
    // A link whose target cannot be opened has the failure value and is skipped. The entries "."
    // and ".." carry the directory bit and drop out too.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
      names.push_back(utf16_to_utf8(entry.cFileName));
    }
  } while (FindNextFileW(search, &entry));
  // Search handles need FindClose rather than CloseHandle, which is why this one is not held in a
  // `unique_handle`.
  FindClose(search);
  return names;
}

} // namespace korvane::files
