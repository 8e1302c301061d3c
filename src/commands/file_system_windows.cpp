/*
 * Works on files through the Windows API and hands failures back as error text in the returned
 * value. A save resolves the path to its real file, writes a temporary file in the same folder,
 * flushes and closes it, then moves it over the target, so a step that fails before the move
 * leaves the old content in place. File handles sit in a scope guard that closes them on early
 * returns too, while the directory search handle is closed by hand.
 */
#include "commands/file_system.hpp"

#include <windows.h>

#include <string>

#include "commands/os_error.hpp"
#include "commands/utf16_windows.hpp"

namespace korvane::commands {

namespace {

// Closes a handle when the scope ends.
class unique_handle {
public:
  explicit unique_handle(HANDLE handle) : handle_(handle) {}
  // Copying is deleted because two owners would close the same handle twice.
  unique_handle(const unique_handle&) = delete;
  unique_handle& operator=(const unique_handle&) = delete;
  ~unique_handle() { reset(); }

  [[nodiscard]] HANDLE get() const { return handle_; }
  [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  // Closes the held handle before taking `next`. Without an argument it leaves the guard empty, so
  // the destructor does not close the handle a second time.
  void reset(HANDLE next = INVALID_HANDLE_VALUE) {
    if (valid()) {
      CloseHandle(handle_);
    }
    handle_ = next;
  }

private:
  HANDLE handle_;
};

std::unexpected<std::string> last_failure() {
  return std::unexpected(last_os_error_text());
}

// For a code that was saved earlier, since later API calls can overwrite the thread's last error.
std::unexpected<std::string> failure(DWORD code) {
  return std::unexpected(os_error_text(static_cast<int>(code)));
}

// Lets other programs read, write, rename or delete the file while it is open here.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The file that a write should replace: an existing path with its links resolved,
// or the path itself when nothing exists there yet.
std::filesystem::path real_target(const std::filesystem::path& path) {
  // Access 0 asks for neither reading nor writing, which is enough to query the final path. The
  // backup flag is what lets a folder be opened as well.
  const unique_handle file(
      CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    return path;
  }
  std::wstring resolved(MAX_PATH, L'\0');
  for (;;) {
    // On success the length excludes the terminating null and is below the buffer size. If the
    // buffer is too small, the call answers the size it needs, so the loop grows the buffer and
    // asks again.
    const DWORD length = GetFinalPathNameByHandleW(file.get(), resolved.data(), static_cast<DWORD>(resolved.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      return path;
    }
    if (length < resolved.size()) {
      resolved.resize(length);
      return std::filesystem::path(resolved);
    }
    resolved.resize(length + 1);
  }
}

std::expected<std::filesystem::path, std::string> create_temporary(const std::filesystem::path& target,
                                                                   unique_handle& file) {
  static unsigned counter = 0;
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : L".";
  // Leaves room for the additions within the usual limit of 255 characters per name: they take at
  // most 35, so 200 + 35 = 235. In process 812, `notes.txt` first becomes
  // `.notes.txt.korvane-812-1.tmp`.
  const std::wstring base = target.filename().native().substr(0, 200);
  for (;;) {
    const std::filesystem::path candidate =
        folder / (L"." + base + L".korvane-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++counter) + L".tmp");
    // CREATE_NEW fails if the name is taken, so an existing file is never overwritten. Share mode
    // 0 keeps others from opening the file until it is closed.
    HANDLE handle =
        CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file.reset(handle);
      return candidate;
    }
    // Only a taken name is worth another try with the next counter value; other errors would
    // repeat.
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return last_failure();
    }
  }
}

fs_outcome fill_temporary(unique_handle& file, std::string_view bytes) {
  // WriteFile takes a 32-bit length, so large content goes out in steps of at most 1 GiB: 2.5 GiB
  // needs at least three writes.
  constexpr std::size_t chunk = 1u << 30;
  while (!bytes.empty()) {
    const auto size = static_cast<DWORD>(bytes.size() < chunk ? bytes.size() : chunk);
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), size, &written, nullptr)) {
      return last_failure();
    }
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file.get())) {
    return last_failure();
  }
  // The file was opened without sharing, so it must be closed before the caller can move it.
  file.reset();
  return {};
}

} // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(utf8_to_utf16(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  return utf16_to_utf8(path.native());
}

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  const unique_handle file(
      CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return last_failure();
  }
  LARGE_INTEGER size{};
  std::string content;
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    // The spare byte lets the end be noticed without growing the buffer: a 10-byte file gets 11
    // bytes, the first read can fill 10, and the next has room for 1 and returns 0. An empty file
    // or unknown size starts with no buffer and grows in the loop.
    content.resize(static_cast<std::size_t>(size.QuadPart) + 1);
  }
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size()) {
      content.resize(content.size() + 64 * 1024);
    }
    const std::size_t room = content.size() - filled;
    DWORD count = 0;
    if (!ReadFile(file.get(), content.data() + filled, static_cast<DWORD>(room < (1u << 30) ? room : (1u << 30)),
                  &count, nullptr)) {
      return last_failure();
    }
    if (count == 0) {
      break;
    }
    filled += count;
  }
  content.resize(filled);
  return content;
}

fs_outcome make_directories(const std::filesystem::path& path) {
  if (path.empty() || CreateDirectoryW(path.c_str(), nullptr)) {
    return {};
  }
  DWORD code = GetLastError();
  // This error means a parent folder is missing. The recursion creates the parents from the
  // outermost missing one inwards, then tries this folder once more. It stops at a root, whose
  // parent is itself, or at a relative path with no parent left.
  if (code == ERROR_PATH_NOT_FOUND) {
    const std::filesystem::path parent = path.parent_path();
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
  // A folder that already exists counts as success, also when something else created it in the
  // meantime. A plain file of that name still gives the saved error.
  if (is_folder(path)) {
    return {};
  }
  return failure(code);
}

fs_outcome write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // What opening such a path for writing answers, before anything is created.
  if (path.empty()) {
    return failure(ERROR_PATH_NOT_FOUND);
  }
  // True for a path that ends in a separator, such as `C:\docs\`.
  if (!path.has_filename()) {
    return failure(ERROR_ACCESS_DENIED);
  }
  const std::filesystem::path target = real_target(path);
  unique_handle file(INVALID_HANDLE_VALUE);
  auto temporary = create_temporary(target, file);
  if (!temporary) {
    return std::unexpected(std::move(temporary.error()));
  }
  auto filled = fill_temporary(file, bytes);
  if (filled) {
    // The replaced file's attributes stay; read-only is left to refuse the rename.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      SetFileAttributesW(temporary->c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    if (!MoveFileExW(temporary->c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      filled = last_failure();
    }
  }
  if (!filled) {
    // The handle may still be open after a failed write, and the unshared file could not be
    // deleted while it is.
    file.reset();
    DeleteFileW(temporary->c_str());
  }
  return filled;
}

fs_outcome remove_file_if_present(const std::filesystem::path& path) {
  if (!DeleteFileW(path.c_str())) {
    const DWORD code = GetLastError();
    // A missing file or a missing parent folder already meets the goal, so neither is an error.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
      return failure(code);
    }
  }
  return {};
}

bool path_exists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::expected<std::vector<std::string>, std::string> list_directory_names(const std::filesystem::path& path) {
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((path / L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    return last_failure();
  }
  std::vector<std::string> names;
  // FindFirstFileW has already filled `entry`, so the first name is handled before the next is
  // asked for.
  do {
    const std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") {
      names.push_back(utf16_to_utf8(name));
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

} // namespace korvane::commands
