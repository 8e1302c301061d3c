#pragma once
// The lock of the host's copy of the document. A standard mutex where the standard library
// has threads; MinGW's win32 thread model has none, and there a spin on an atomic flag stands
// in (every hold is short, and only the command thread and a reader ever meet).

#include <atomic>

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
namespace korvane::commands {
/// A lock that spins while another thread holds it.
class document_lock {
public:
  void lock() noexcept {
    while (busy_.test_and_set(std::memory_order_acquire)) {
    }
  }
  void unlock() noexcept { busy_.clear(std::memory_order_release); }

private:
  std::atomic_flag busy_;
};
} // namespace korvane::commands
#else
#include <mutex>
namespace korvane::commands {
/// The standard mutex.
using document_lock = std::mutex;
} // namespace korvane::commands
#endif

namespace korvane::commands {
/// Holds `lock` for the life of the object.
class document_lock_held {
public:
  explicit document_lock_held(document_lock& lock) : lock_(lock) { lock_.lock(); }
  document_lock_held(const document_lock_held&) = delete;
  document_lock_held& operator=(const document_lock_held&) = delete;
  ~document_lock_held() { lock_.unlock(); }

private:
  document_lock& lock_;
};
} // namespace korvane::commands
