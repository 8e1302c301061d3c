#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "files/file_handle_windows.hpp"
#include "files/file_system.hpp"
#include "files/save_names.hpp"

namespace korvane::files {

using windows::failure;
using windows::last_failure;
using windows::share_all;
using windows::unique_handle;

namespace {

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : L".";
}

// The file that a write should replace: an existing path with its links resolved,
// or the path itself when nothing exists there yet.
std::filesystem::path real_target(const std::filesystem::path& path) {
  const unique_handle file(
      CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) {
    return path;
  }
  std::wstring resolved(MAX_PATH, L'\0');
  for (int round = 0; round < 4; ++round) {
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
  return path;
}

// Creates a file that did not exist under the first free name `name_for` gives,
// trying `save_name_attempts` names before it gives up with the last error.
std::expected<std::filesystem::path, DWORD>
create_new_file(const std::filesystem::path& folder, const std::function<std::filesystem::path(unsigned)>& name_for,
                unique_handle& file) {
  static unsigned attempts_so_far = 0;
  DWORD code = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < save_name_attempts; ++attempt) {
    const std::filesystem::path candidate = folder / name_for(++attempts_so_far);
    HANDLE handle =
        CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file.reset(handle);
      return candidate;
    }
    code = GetLastError();
    if (code != ERROR_FILE_EXISTS) {
      break;
    }
  }
  return std::unexpected(code);
}

std::function<std::filesystem::path(unsigned)> temporary_names_for(const std::filesystem::path& target) {
  return [name = target.filename(), pid = static_cast<std::uint64_t>(GetCurrentProcessId())](unsigned n) {
    return temporary_file_name(name, pid, n);
  };
}

bool has_ended(std::uint64_t pid) {
  if (pid > MAXDWORD || pid == GetCurrentProcessId()) {
    return false;
  }
  const unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.valid()) {
    return GetLastError() == ERROR_INVALID_PARAMETER;
  }
  DWORD status = 0;
  return GetExitCodeProcess(process.get(), &status) && status != STILL_ACTIVE;
}

// Removes the temporaries beside `target` that saves of it left when their process ended.
void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::filesystem::path folder = folder_of(target);
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((folder / L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const auto owner = temporary_file_owner(entry.cFileName, target.filename());
    if (owner && has_ended(*owner)) {
      DeleteFileW((folder / entry.cFileName).c_str());
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// Writes the new content to a temporary beside `target`, then moves it into place:
// ReplaceFileW keeps the replaced file's attributes, security and streams. Nothing
// when the folder or the replace refuses, and the file must be written in place.
std::optional<fs_outcome> replace_by_rename(const std::filesystem::path& target, std::string_view bytes, bool exists,
                                            const last_moment_check& unchanged, bool& stopped) {
  unique_handle file;
  auto temporary = create_new_file(folder_of(target), temporary_names_for(target), file);
  if (!temporary) {
    if (exists) {
      return std::nullopt;
    }
    return failure(temporary.error());
  }
  fs_outcome outcome = windows::write_all(file.get(), bytes);
  if (outcome && !FlushFileBuffers(file.get())) {
    outcome = last_failure();
  }
  file.reset();
  if (outcome && unchanged && !unchanged()) {
    stopped = true;
    DeleteFileW(temporary->c_str());
    return outcome;
  }
  if (outcome) {
    const BOOL moved = exists ? ReplaceFileW(target.c_str(), temporary->c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : MoveFileExW(temporary->c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!moved) {
      const DWORD code = GetLastError();
      DeleteFileW(temporary->c_str());
      if (exists && code == ERROR_ACCESS_DENIED) {
        return std::nullopt;
      }
      return failure(code);
    }
    return outcome;
  }
  DeleteFileW(temporary->c_str());
  return outcome;
}

// A copy of the file's old content beside it, else in `copy_folder`.
std::expected<std::filesystem::path, std::string> keep_old_content(const std::filesystem::path& target,
                                                                   const std::filesystem::path& copy_folder) {
  const auto pid = static_cast<std::uint64_t>(GetCurrentProcessId());
  DWORD code = ERROR_ACCESS_DENIED;
  for (const bool beside : {true, false}) {
    const std::filesystem::path folder = beside ? folder_of(target) : copy_folder;
    if (folder.empty() || (!beside && !make_directories(folder))) {
      continue;
    }
    for (unsigned n = 1; n <= save_name_attempts; ++n) {
      const std::filesystem::path copy =
          folder / kept_copy_name(beside ? target.filename() : kept_copy_name_in_shared_folder(target), pid, n, beside);
      if (CopyFileW(target.c_str(), copy.c_str(), TRUE)) {
        return copy;
      }
      code = GetLastError();
      if (code != ERROR_FILE_EXISTS) {
        break;
      }
    }
  }
  return failure(code);
}

fs_outcome write_in_place(const std::filesystem::path& target, std::string_view bytes,
                          const std::filesystem::path& copy_folder, const last_moment_check& unchanged, bool& stopped) {
  auto copy = keep_old_content(target, copy_folder);
  if (!copy) {
    return std::unexpected(std::move(copy.error()));
  }
  if (unchanged && !unchanged()) {
    stopped = true;
    DeleteFileW(copy->c_str());
    return {};
  }
  fs_outcome outcome;
  {
    const unique_handle file(
        CreateFileW(target.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !SetEndOfFile(file.get())) {
      outcome = last_failure();
    }
    if (outcome) {
      outcome = windows::write_all(file.get(), bytes);
    }
    if (outcome && !FlushFileBuffers(file.get())) {
      outcome = last_failure();
    }
  }
  // On failure the old content goes back; the copy stays only if that fails too.
  if (outcome || CopyFileW(copy->c_str(), target.c_str(), FALSE)) {
    DeleteFileW(copy->c_str());
  }
  return outcome;
}

// What a save that ended with `outcome` did to `target`.
std::expected<checked_write, std::string> checked(const fs_outcome& outcome, bool stopped,
                                                  const std::filesystem::path& target) {
  if (!outcome) {
    return std::unexpected(outcome.error());
  }
  if (stopped) {
    return checked_write{};
  }
  return checked_write{.written = true, .identity = identity_of(target)};
}

} // namespace

std::expected<checked_write, std::string> write_file_checked(const std::filesystem::path& path, std::string_view bytes,
                                                             const std::filesystem::path& copy_folder,
                                                             const last_moment_check& unchanged) {
  if (auto usable = check_file_path(path); !usable) {
    return std::unexpected(std::move(usable.error()));
  }
  const std::filesystem::path target = real_target(path);
  remove_stale_temporaries(target);
  bool stopped = false;
  BY_HANDLE_FILE_INFORMATION info{};
  {
    // Opening for writing is what tells whether the user may change this file.
    const unique_handle existing(
        CreateFileW(target.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.valid()) {
      const DWORD code = GetLastError();
      if (code != ERROR_FILE_NOT_FOUND) {
        return failure(code);
      }
      return checked(*replace_by_rename(target, bytes, false, unchanged, stopped), stopped, target);
    }
    if (GetFileType(existing.get()) != FILE_TYPE_DISK) {
      return windows::not_regular();
    }
    if (!GetFileInformationByHandle(existing.get(), &info)) {
      return last_failure();
    }
  }
  // A replace would give a hard-linked file's other names the old content.
  if (info.nNumberOfLinks == 1) {
    if (auto replaced = replace_by_rename(target, bytes, true, unchanged, stopped)) {
      return checked(*replaced, stopped, target);
    }
  }
  return checked(write_in_place(target, bytes, copy_folder, unchanged, stopped), stopped, target);
}

// Telling whether the process that kept a copy still runs is not built for this
// system yet, so no copy is offered here.
std::optional<leftover_copy> find_leftover_copy(const std::filesystem::path& /*path*/,
                                                const std::filesystem::path& /*copy_folder*/) {
  return std::nullopt;
}

} // namespace korvane::files
