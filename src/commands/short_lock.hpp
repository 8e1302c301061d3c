#pragma once
// A lock for sections as short as one look at a file's attributes. The standard
// mutex is missing from the Windows tool chain's thread model, and this needs none.

#include <atomic>

namespace korvane::commands {

/// Mutual exclusion by spinning; hold it only for a few system calls.
class short_lock {
public:
  /// Holds the lock until the scope ends.
  class held {
  public:
    explicit held(short_lock& lock) : lock_(lock) {
      while (lock_.taken_.test_and_set(std::memory_order_acquire)) {
      }
    }
    held(const held&) = delete;
    held& operator=(const held&) = delete;
    ~held() { lock_.taken_.clear(std::memory_order_release); }

  private:
    short_lock& lock_;
  };

private:
  std::atomic_flag taken_;
};

} // namespace korvane::commands
