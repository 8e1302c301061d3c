/*
 * Turns a stream of change notices into few draft writes. `document_changed` only notes times and
 * wakes the thread, which sleeps until the draft is due and then reads the document's state
 * afresh. `mutex_` guards that schedule, while `write_mutex_` serialises the disk work and the
 * callbacks, so a callback must not call back into a method that writes.
 */
#include "commands/draft_writer.hpp"

#include <iostream>
#include <utility>

namespace korvane::commands {
namespace {

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

} // namespace

draft_writer::draft_writer(draft_folder folder, std::string id, reader read_current, bool on_disk,
                           std::chrono::milliseconds pause, observer written, failure_reporter report_failure)
    : folder_(std::move(folder)), id_(std::move(id)), read_current_(std::move(read_current)), pause_(pause),
      written_(std::move(written)), report_failure_(std::move(report_failure)), on_disk_(on_disk),
      thread_([this] { run(); }) {}

draft_writer::~draft_writer() {
  stop();
}

void draft_writer::document_changed() {
  {
    const std::scoped_lock lock(mutex_);
    last_change_ = std::chrono::steady_clock::now();
    if (!pending_) {
      pending_ = true;
      first_change_ = last_change_;
    }
  }
  wake_.notify_one();
}

void draft_writer::write_now() {
  {
    const std::scoped_lock lock(mutex_);
    // Cleared before the write, so a change arriving during it is scheduled anew.
    pending_ = false;
  }
  write_current();
}

void draft_writer::document_clean() {
  const std::scoped_lock lock(write_mutex_);
  if (!on_disk_) {
    return;
  }
  const auto outcome = folder_.remove(id_);
  // A failed removal leaves this true, so the next clean state tries again.
  on_disk_ = !outcome.has_value();
  report(outcome);
  if (written_) {
    written_();
  }
}

void draft_writer::stop() {
  bool pending = false;
  {
    const std::scoped_lock lock(mutex_);
    if (stopping_) {
      return;
    }
    stopping_ = true;
    pending = std::exchange(pending_, false);
  }
  wake_.notify_one();
  // Joined outside `mutex_`, which `run` needs in order to finish.
  thread_.join();
  if (pending) {
    write_current();
  }
}

void draft_writer::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || pending_; });
    if (stopping_) {
      return;
    }
    // A change that comes meanwhile moves the time; a write from elsewhere took it.
    const auto when = due();
    // True means the schedule changed and is worked out again; false means the time came.
    if (wake_.wait_until(lock, when, [this, when] { return stopping_ || !pending_ || due() != when; })) {
      continue;
    }
    pending_ = false;
    lock.unlock();
    write_current();
    lock.lock();
  }
}

std::chrono::steady_clock::time_point draft_writer::due() const {
  // With the default pause and changes each second from 0, the one at 4000 ms gives min(5500,
  // 5000) = 5000.
  return std::min(last_change_ + pause_, first_change_ + longest_wait);
}

void draft_writer::write_current() {
  const std::scoped_lock lock(write_mutex_);
  // Read under the lock, so an older state cannot overwrite a newer one.
  const auto current = read_current_();
  files::fs_outcome outcome;
  if (current) {
    outcome = folder_.write(id_, *current, now_ms());
    // Even a failed write may have left the old draft in place.
    on_disk_ = true;
  } else if (on_disk_) {
    outcome = folder_.remove(id_);
    on_disk_ = !outcome.has_value();
  }
  report(outcome);
  if (written_) {
    written_();
  }
}

void draft_writer::report(const files::fs_outcome& outcome) {
  // A folder that refuses every write would say so at every pause: it is said once.
  const std::string failure = outcome ? std::string() : outcome.error();
  if (failure == last_failure_) {
    return;
  }
  last_failure_ = failure;
  if (!failure.empty()) {
    std::cerr << "korvane: the draft of the unsaved changes cannot be kept: " << failure << '\n';
  }
  if (report_failure_) {
    report_failure_(failure);
  }
}

} // namespace korvane::commands
