/*
 * Passes a lock's handle from one owner to the next, leaving -1 behind, which `release` skips, so
 * that each handle is closed only once.
 */
#include "commands/draft_files.hpp"

#include <utility>

namespace korvane::commands::draft_files {

file_lock::file_lock(file_lock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

file_lock& file_lock::operator=(file_lock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

file_lock::~file_lock() {
  release();
}

} // namespace korvane::commands::draft_files
