#pragma once
// The thread that turns the window's event loop, as the command queue needs it:
// work handed to it from other threads, and a way to keep it turning while
// waiting for them.

#include <functional>

namespace korvane::shell {

/// One platform's main loop.
class main_thread {
public:
  virtual ~main_thread() = default;
  /// Runs `task` on the main thread soon; may be called from any thread. The task
  /// is also let go there.
  virtual void post(std::function<void()> task) = 0;
  /// On the main thread: handles the next thing the loop has to do, waiting until
  /// there is one or `wake` is called.
  virtual void turn() = 0;
  /// Ends a `turn` that is waiting; may be called from any thread.
  virtual void wake() = 0;
};

} // namespace korvane::shell
